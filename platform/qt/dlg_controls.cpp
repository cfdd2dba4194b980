// Dialog controls other than the slider: entry fields, push and radio buttons,
// static texts, group boxes and icons; presentation parameters; the class
// procedures and the key routing they share.
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <qdrawutil.h>

#include <cstdlib>
#include <cstring>

#include "platform/qt/dlg_internal.h"

namespace {

// Entry fields start with this maximum length until EM_SETTEXTLIMIT changes it.
constexpr int DEFAULT_TEXT_LIMIT = 32;

// Splits a packed 0xRRGGBB value into its three bytes, ignoring anything above bit 23; 0x00FF8000
// gives red 255, green 128, blue 0.
QColor colorOf(ULONG rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// "size.Face": the system faces map to the default UI face of that family.
QFont fontOf(const char* sizeAndFace) {
    QFont font = QApplication::font();
    if (!sizeAndFace) return font;
    char* rest = nullptr;
    // strtol reads the leading point size and leaves rest at the first character after the digits:
    // for "10.Helv" points is 10 and rest is ".Helv", so face becomes "Helv". Without a dot the
    // face is empty and only the size applies.
    const long points = std::strtol(sizeAndFace, &rest, 10);
    const QString face = QString::fromUtf8(rest && *rest == '.' ? rest + 1 : "").trimmed();
    // Other faces whose names begin with "System", and WarpSans, keep the application font's
    // family; any other non-empty face is used as a family name as given.
    if (face.startsWith(QLatin1String("System Mono")) || face == QLatin1String("System VIO") || face == QLatin1String("Courier"))
        font.setFamily(QStringLiteral("Monospace"));
    else if (face == QLatin1String("Helv") || face == QLatin1String("Helvetica"))
        font.setFamily(QStringLiteral("Sans Serif"));
    else if (face == QLatin1String("Tms Rmn") || face.startsWith(QLatin1String("Times")))
        font.setFamily(QStringLiteral("Serif"));
    else if (!face.isEmpty() && !face.startsWith(QLatin1String("System")) && face != QLatin1String("WarpSans"))
        font.setFamily(face);
    // A size of zero or less, which includes text without leading digits, keeps the application
    // font's size.
    if (points > 0) font.setPointSize(static_cast<int>(points));
    return font;
}

// Presentation parameters, with the palette roles that carry the background
// of this kind of control.
void applyPresParams(QWidget* widget, std::span<const PresParamResource> params, QPalette::ColorRole background) {
    // The palette is edited as a copy and set once at the end, so several colour parameters
    // combine; unknown parameter ids are skipped.
    QPalette palette = widget->palette();
    for (const PresParamResource& param : params) {
        switch (param.id) {
        case PP_FOREGROUNDCOLOR:
            // The foreground colour goes to all three text roles, since different controls draw
            // their text with different roles.
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(role, colorOf(param.rgb));
            break;
        case PP_BACKGROUNDCOLOR:
            palette.setColor(background, colorOf(param.rgb));
            // Without the background role and auto-fill, the colour would sit in the palette but
            // never be painted behind the control.
            widget->setBackgroundRole(background);
            widget->setAutoFillBackground(true);
            break;
        case PP_FONTNAMESIZE:
            widget->setFont(fontOf(param.text));
            break;
        default:
            break;
        }
    }
    widget->setPalette(palette);
}

// "~" marks a mnemonic in the platform's texts, "&" in Qt's.
QString mnemonicText(const QString& text) {
    // Literal ampersands are doubled first so they stay visible; converting tildes first would
    // double their new ampersands too. "Save & ~Exit" becomes "Save && &Exit".
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    result.replace(QLatin1Char('~'), QLatin1Char('&'));
    return result;
}

// Defaults are left and top; DT_CENTER wins over DT_RIGHT and DT_VCENTER over DT_BOTTOM when both
// are set.
Qt::Alignment textAlignment(ULONG style) {
    Qt::Alignment alignment = Qt::AlignLeft;
    if (style & DT_CENTER) alignment = Qt::AlignHCenter;
    else if (style & DT_RIGHT) alignment = Qt::AlignRight;
    if (style & DT_VCENTER) alignment |= Qt::AlignVCenter;
    else if (style & DT_BOTTOM) alignment |= Qt::AlignBottom;
    else alignment |= Qt::AlignTop;
    return alignment;
}

// A field shows its text from the start, as the program sets it and as Tab
// selects it, so that a number longer than the field shows its first digits
// rather than its last ones. Qt puts the cursor at the end in both cases and
// scrolls to it.
class EntryFieldWidget : public ControlWidgetOf<QLineEdit> {
public:
    using ControlWidgetOf::ControlWidgetOf;
    void setControlText(const QString& text) override {
        setText(text);
        // Moving the cursor to 0 after setText scrolls the view back to the start.
        setCursorPosition(0);
    }

protected:
    // Qt's handler runs first and may select all on a Tab focus; the selection is then redone from
    // the end back to the start (a negative length), which leaves the cursor at 0 and the start of
    // the text in view.
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // The whole text stays selected, so typing still replaces it.
        if (!text().isEmpty() && selectedText() == text()) setSelection(text().size(), -text().size());
    }
};

class PushButtonWidget : public ControlWidgetOf<QPushButton> {
public:
    using ControlWidgetOf::ControlWidgetOf;
    // Push button labels turn the platform's tilde mnemonic into Qt's.
    void setControlText(const QString& text) override { setText(mnemonicText(text)); }
};

class RadioButtonWidget : public ControlWidgetOf<QRadioButton> {
public:
    // automatic is true for BS_AUTORADIOBUTTON and decides whether a click checks the button by
    // itself.
    RadioButtonWidget(HWND hwnd, QWidget* parent, bool automatic) : ControlWidgetOf(hwnd, parent), automatic_(automatic) {}
    void setControlText(const QString& text) override { setText(mnemonicText(text)); }

protected:
    // The whole face is the button, as on the platform, not only the circle
    // and the label.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
    // A plain radio button leaves checking to its dialog.
    void nextCheckState() override {
        // Skipping the base call leaves the check as it was; clicked is still emitted, so the
        // owner still receives BN_CLICKED and decides.
        if (automatic_) QRadioButton::nextCheckState();
    }
    // A button without text (a colour swatch) shows the focus around its face.
    void paintEvent(QPaintEvent* event) override {
        QRadioButton::paintEvent(event);
        // Buttons with a label already show Qt's own focus indication, so only a focused button
        // without text gets the dotted rectangle.
        if (!hasFocus() || !text().isEmpty()) return;
        QPainter painter(this);
        const QColor face = palette().color(backgroundRole());
        // The pen contrasts with the face: white on a dark face (lightness under 128), black on a
        // light one.
        painter.setPen(QPen(face.lightness() < 128 ? Qt::white : Qt::black, 1, Qt::DotLine));
        // A rectangle drawn with a one-pixel pen covers one pixel more than its width and height,
        // so the unequal insets leave a one-pixel gap on every side.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    bool automatic_;
};

class StaticTextWidget : public ControlWidgetOf<QLabel> {
public:
    using ControlWidgetOf::ControlWidgetOf;
    void setControlText(const QString& text) override { setText(text); }
};

// A group box as the platform draws it: an etched frame whose top line runs
// through the middle of the title.
class GroupBoxWidget : public ControlWidgetOf<QWidget> {
public:
    using ControlWidgetOf::ControlWidgetOf;
    void setControlText(const QString& text) override {
        // The title is kept here and drawn by paintEvent rather than by a child label.
        title_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        // With a title the frame starts half a text line down, so its top edge runs through the
        // title's middle; without one it starts at the top of the widget.
        const int top = title_.isEmpty() ? 0 : metrics.height() / 2;
        // A sunken shade rectangle with line width 1 and no midline gives the etched look.
        qDrawShadeRect(&painter, rect().adjusted(0, top, 0, 0), palette(), true, 1, 0);
        if (title_.isEmpty()) return;
        // The title box starts 6 pixels in and is 6 pixels wider than the text, so centring leaves
        // 3 pixels of padding on each side.
        const QRect label(6, 0, metrics.horizontalAdvance(title_) + 6, metrics.height());
        // Filling with the window colour erases the frame line under the title before the text
        // goes on it.
        painter.fillRect(label, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(label, Qt::AlignCenter, title_);
    }

private:
    QString title_;
};

// An icon from a pointer resource, scaled to fit its box.
class IconWidget : public ControlWidgetOf<QWidget> {
public:
    using ControlWidgetOf::ControlWidgetOf;
    // Text updates are ignored: the picture is loaded once, at creation, from the resource id in
    // the template text.
    void setControlText(const QString&) override {}
    void setPixmap(const QPixmap& pixmap) {
        pixmap_ = pixmap;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing is drawn when no pointer could be loaded.
        if (pixmap_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The largest centred square that fits: in a 40×32 box the picture is drawn 32×32 at x 4,
        // y 0.
        const int side = std::min(width(), height());
        painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), pixmap_);
    }

private:
    QPixmap pixmap_;
};

// Only the primary-style bits decide the kind of button; flags such as BS_DEFAULT and BS_HELP are
// masked off.
ULONG primaryStyle(HWND hwnd) { return hwnd->style & BS_PRIMARYSTYLES; }

QWidget* createEntryField(HWND hwnd, QWidget* parent) {
    auto* field = new EntryFieldWidget(hwnd, parent);
    // The limit is set before the initial text, so a longer template text is truncated to it.
    field->setMaxLength(DEFAULT_TEXT_LIMIT);
    // ES_MARGIN selects a framed field; fieldRect then widens the geometry to make room for the
    // frame.
    field->setFrame(hwnd->style & ES_MARGIN);
    field->setReadOnly(hwnd->style & ES_READONLY);
    if (hwnd->style & ES_UNREADABLE) field->setEchoMode(QLineEdit::Password);
    field->setAlignment((hwnd->style & ES_RIGHT)    ? Qt::AlignRight
                        : (hwnd->style & ES_CENTER) ? Qt::AlignHCenter
                                                    : Qt::AlignLeft);
    // Text composed by an input method would bypass the key reports, which
    // character filters rely on. Set last: the read-only and echo settings
    // set it anew.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setControlText(QString::fromUtf8(hwnd->text.c_str()));
    // The text is read back so that the record holds what the field accepted, for example after
    // truncation to the limit.
    hwnd->text = field->text().toStdString();
    // Every change, typed or set by the program, marks the field changed for EM_QUERYCHANGED and
    // sends EN_CHANGE to the owner. The initial text was set before this connection, so it raises
    // no notification.
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        HWND h = field->hwnd();
        // If the widget no longer has a handle, the change is not reported.
        if (!h) return;
        h->text = text.toStdString();
        h->controlState->changed = true;
        notifyOwner(h, EN_CHANGE);
    });
    return field;
}

QWidget* createButton(HWND hwnd, QWidget* parent) {
    const ULONG kind = primaryStyle(hwnd);
    // The mnemonic is converted here, so setText is used below instead of setControlText, which
    // would convert it a second time.
    const QString text = mnemonicText(QString::fromUtf8(hwnd->text.c_str()));
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
        auto* radio = new RadioButtonWidget(hwnd, parent, kind == BS_AUTORADIOBUTTON);
        radio->setText(text);
        // Strong focus lets both Tab and a click give the radio button the focus.
        radio->setFocusPolicy(Qt::StrongFocus);
        if (kind == BS_AUTORADIOBUTTON) {
            // Automatic buttons with the same group number share one exclusive QButtonGroup kept
            // in the dialog state; group is a reference into the map, so the group created for the
            // first such button is stored there.
            DialogState& dialog = *hwnd->controlState->dialog->dialogState;
            QButtonGroup*& group = dialog.radioGroups[hwnd->controlState->group];
            if (!group) {
                group = new QButtonGroup(parent);
                group->setExclusive(true);
            }
            group->addButton(radio);
        } else {
            // Plain radio buttons belong to no group and are not auto-exclusive, so Qt never
            // unchecks them; BM_SETCHECK from the dialog does all their checking.
            radio->setAutoExclusive(false);
        }
        // clicked fires for a pointer click, the space bar and BM_CLICK alike, and each sends
        // BN_CLICKED to the owner.
        QObject::connect(radio, &QAbstractButton::clicked, radio, [radio] {
            if (HWND h = radio->hwnd()) notifyOwner(h, BN_CLICKED);
        });
        return radio;
    }
    auto* button = new PushButtonWidget(hwnd, parent);
    button->setText(text);
    // With auto-default off, Qt does not turn the focused button into the default; Enter is
    // handled by the dialog's key routing.
    button->setAutoDefault(false);
    button->setDefault(hwnd->style & BS_DEFAULT);
    // A BS_NOPOINTERFOCUS button can be reached with Tab, but clicking it does not move the focus
    // to it.
    button->setFocusPolicy((hwnd->style & BS_NOPOINTERFOCUS) ? Qt::TabFocus : Qt::StrongFocus);
    // A click goes through pressPushButton with byPointer true, which leads to WM_COMMAND or, for
    // a help button, to a help request.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        if (HWND h = button->hwnd()) pressPushButton(h, true);
    });
    return button;
}

QWidget* createStatic(HWND hwnd, QWidget* parent) {
    const QString text = QString::fromUtf8(hwnd->text.c_str());
    // Only group boxes and icons get widgets of their own; every other primary static style
    // becomes a text label.
    switch (hwnd->style & SS_PRIMARYSTYLES) {
    case SS_GROUPBOX: {
        auto* box = new GroupBoxWidget(hwnd, parent);
        box->setControlText(text);
        box->setFocusPolicy(Qt::NoFocus);
        // A group box frames its siblings: it lies beneath them and lets their
        // clicks through.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    case SS_ICON: {
        auto* icon = new IconWidget(hwnd, parent);
        icon->setFocusPolicy(Qt::NoFocus);
        const char* digits = hwnd->text.c_str();
        // The text gives the icon's resource id in decimal, with or without a leading '#': "#12"
        // and "12" both give 12, and text that is not numeric gives 0.
        if (*digits == '#') ++digits;
        const ULONG id = static_cast<ULONG>(std::strtoul(digits, nullptr, 10));
        // The pointer is needed only to render a 32×32 pixmap and is then destroyed; if it fails
        // to load, the icon stays empty.
        if (HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, hwnd->controlState->dialog->dialogState->module, id)) {
            icon->setPixmap(iconOfPointer(pointer).pixmap(32, 32));
            WinDestroyPointer(pointer);
        }
        return icon;
    }
    default: {
        auto* label = new StaticTextWidget(hwnd, parent);
        label->setFocusPolicy(Qt::NoFocus);
        label->setAlignment(textAlignment(hwnd->style));
        label->setWordWrap(hwnd->style & DT_WORDBREAK);
        // With DT_MNEMONIC the label keeps Qt's automatic text format and shows the converted
        // mnemonic; without it the text is forced to plain, so any markup in it is shown as
        // written.
        if (hwnd->style & DT_MNEMONIC) {
            label->setText(mnemonicText(text));
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        }
        return label;
    }
    }
}

// An entry field with a margin draws its frame around the template
// rectangle and is at least as tall as its text needs.
QRect fieldRect(QWidget* field, ULONG style, const QRect& rect) {
    // A field without a frame keeps the template rectangle exactly.
    if (!(style & ES_MARGIN)) return rect;
    const int margin = 3;
    // The frame adds 3 pixels on each side, and the height grows to the size hint when that is
    // taller, kept centred: a 20-pixel template at top 100 (centre y 109) with a 28-pixel hint
    // gets height 28 and top 109 + 1 − 14 = 96.
    const int height = std::max(rect.height() + 2 * margin, field->sizeHint().height());
    return QRect(rect.left() - margin, rect.center().y() + 1 - height / 2, rect.width() + 2 * margin, height);
}

void setRadioCheck(HWND radio, bool checked) {
    // The static_cast relies on radio being a radio button control, which buttonProc checks before
    // calling.
    auto* button = static_cast<QAbstractButton*>(radio->widget.data());
    QButtonGroup* group = button->group();
    // An exclusive group keeps its checked button checked; unchecking it
    // takes the group's exclusivity away for a moment.
    if (!checked && group) group->setExclusive(false);
    // Checking a grouped button needs no such step because the group unchecks the others itself; a
    // plain radio button changes alone.
    button->setChecked(checked);
    if (!checked && group) group->setExclusive(true);
}

// The arrow keys move the check of automatic radio buttons through their
// group in template order, and the focus with it.
void moveRadioCheck(HWND radio, bool forward) {
    std::vector<HWND> group;
    // Disabled or hidden members are skipped, but the starting button is always kept so that its
    // position can be found.
    for (HWND member : radioGroupOf(radio))
        if (member == radio || (member->widget && member->widget->isEnabled() && member->widget->isVisibleTo(member->widget->window())))
            group.push_back(member);
    const int count = static_cast<int>(group.size());
    // radio is always in the list, so index is valid and count is at least 1.
    const int index = static_cast<int>(std::find(group.begin(), group.end(), radio) - group.begin());
    // Wraps in both directions: with 3 members, index 0 going back gives ((0 − 1) % 3 + 3) % 3 =
    // 2, and index 2 going forward gives 0.
    HWND next = group[((index + (forward ? 1 : -1)) % count + count) % count];
    next->widget->setFocus(Qt::OtherFocusReason);
    // Only automatic buttons are checked by the move, through click(), which also sends
    // BN_CLICKED; a plain radio button only receives the focus.
    if (primaryStyle(next) == BS_AUTORADIOBUTTON) static_cast<QAbstractButton*>(next->widget.data())->click();
}

}  // namespace

bool isPushButton(HWND hwnd) {
    // Liveness is tested first so that the other fields are read only for a live window.
    return isLiveWindow(hwnd) && hwnd->controlState && hwnd->className == WC_BUTTON && primaryStyle(hwnd) == BS_PUSHBUTTON;
}

bool isRadioButton(HWND hwnd) {
    if (!isLiveWindow(hwnd) || !hwnd->controlState || hwnd->className != WC_BUTTON) return false;
    return primaryStyle(hwnd) == BS_RADIOBUTTON || primaryStyle(hwnd) == BS_AUTORADIOBUTTON;
}

// Collects the dialog's radio buttons, automatic and plain, that have the control's group number,
// in child (template) order.
std::vector<HWND> radioGroupOf(HWND control) {
    std::vector<HWND> group;
    for (HWND child : control->controlState->dialog->children)
        if (isRadioButton(child) && child->controlState->group == control->controlState->group) group.push_back(child);
    return group;
}

// The record is registered and appended to the dialog's children before its widget exists, so
// children keep template order and the widget constructors can reach the record and the dialog
// state. An unknown class creates nothing and returns NULLHANDLE.
HWND createControl(HWND dialog, const DialogItemResource& item, int group, const QRect& rect) {
    // A null class name becomes empty and so matches no known class.
    const std::string className = item.className ? item.className : "";
    PFNWP proc = className == WC_ENTRYFIELD ? entryFieldProc
                 : className == WC_BUTTON   ? buttonProc
                 : className == WC_STATIC   ? staticProc
                 : className == WC_SLIDER   ? sliderProc
                 : className == WC_LISTBOX  ? listBoxProc
                                            : nullptr;
    if (!proc) return NULLHANDLE;
    auto* hwnd = new WindowRec;
    hwnd->kind = WindowKind::Control;
    hwnd->className = className;
    hwnd->proc = proc;
    hwnd->style = item.style;
    hwnd->id = item.id;
    hwnd->parent = dialog;
    hwnd->owner = dialog;
    hwnd->text = item.text ? item.text : "";
    hwnd->controlState = std::make_shared<ControlState>();
    hwnd->controlState->dialog = dialog;
    hwnd->controlState->item = &item;
    hwnd->controlState->group = group;
    registerWindow(hwnd);
    dialog->children.push_back(hwnd);

    QWidget* parent = dialog->widget;
    QWidget* widget = nullptr;
    // Each kind of control paints its background in its own palette role, which PP_BACKGROUNDCOLOR
    // then targets: Base for text areas, Button for push buttons, Window for the rest, radio
    // buttons included.
    QPalette::ColorRole background = QPalette::Window;
    if (proc == entryFieldProc) {
        widget = createEntryField(hwnd, parent);
        background = QPalette::Base;
    } else if (proc == buttonProc) {
        widget = createButton(hwnd, parent);
        if (isPushButton(hwnd)) background = QPalette::Button;
    } else if (proc == staticProc) {
        widget = createStatic(hwnd, parent);
    } else if (proc == listBoxProc) {
        widget = createListBoxWidget(hwnd, parent);
        background = QPalette::Base;
    } else {
        // The only class left at this point is the slider.
        widget = createSliderWidget(hwnd, parent);
    }
    hwnd->widget = widget;
    // Presentation parameters go on before the geometry is set, so a font from them already
    // affects the size hint that fieldRect uses.
    applyPresParams(widget, item.presParams, background);
    widget->setGeometry(proc == entryFieldProc ? fieldRect(widget, item.style, rect)
                        : proc == listBoxProc  ? listBoxRect(widget, item.style, rect)
                                               : rect);
    widget->setEnabled(!(item.style & WS_DISABLED));
    // A control without WS_VISIBLE starts hidden, which also keeps it out of tab stops and group
    // moves.
    widget->setVisible(item.style & WS_VISIBLE);
    // lower() puts the group box beneath every sibling, including the controls created before it
    // in the template.
    if (proc == staticProc && (item.style & SS_PRIMARYSTYLES) == SS_GROUPBOX) widget->lower();
    return hwnd;
}

void reportControlFocus(HWND control, bool gained) {
    // The first short of mp2 is TRUE when the focus is gained and FALSE when it is lost, as
    // entryFieldProc reads it.
    WinSendMsg(control, WM_SETFOCUS, MPVOID, MPFROMSHORT(gained ? TRUE : FALSE));
}

void notifyOwner(HWND control, USHORT code) {
    if (!isLiveWindow(control)) return;
    // mp1 packs the control's id in its low short and the notification code in its high short; mp2
    // carries the control's handle.
    WinSendMsg(control->owner, WM_CONTROL, MPFROM2SHORT(control->id, code), MPFROMHWND(control));
}

// The owner's reply is returned, so a key the dialog does not handle reports FALSE.
MRESULT passKeyToDialog(HWND control, MPARAM mp1, MPARAM mp2) {
    if (!isLiveWindow(control)) return MRFROMLONG(FALSE);
    return WinSendMsg(control->owner, WM_CHAR, mp1, mp2);
}

// The pending Qt key event is taken out of the state before delivery, so it is delivered at most
// once; with no pending event, or if the widget refuses it, the key goes to the dialog.
MRESULT passKeyToWidget(HWND control, MPARAM mp1, MPARAM mp2) {
    if (!isLiveWindow(control) || !control->controlState) return MRFROMLONG(FALSE);
    QKeyEvent* event = control->controlState->pendingKey;
    control->controlState->pendingKey = nullptr;
    auto* widget = dynamic_cast<ControlWidget*>(control->widget.data());
    if (event && widget && widget->deliverKey(event)) return MRFROMLONG(TRUE);
    return passKeyToDialog(control, mp1, mp2);
}

void pressPushButton(HWND button, bool byPointer) {
    // A help button never sends WM_COMMAND; it raises a help request with itself as the source.
    HWND dialog = button->controlState->dialog;
    if (button->style & BS_HELP) {
        requestDialogHelp(dialog, button, true, CMDSRC_PUSHBUTTON);
        return;
    }
    // mp2 tells the dialog that a push button sent the command and whether the pointer pressed it;
    // WinDefDlgProc then ends the dialog with the button's id as result.
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(button->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, byPointer ? TRUE : FALSE));
}

// field is null when the widget is not a line edit, and the messages that need it then return
// FALSE.
MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* field = dynamic_cast<QLineEdit*>(hwnd->widget.data());
    switch (msg) {
    case WM_CHAR:
        return passKeyToWidget(hwnd, mp1, mp2);
    case WM_SETFOCUS:
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? EN_SETFOCUS : EN_KILLFOCUS);
        return nullptr;
    case EM_SETTEXTLIMIT:
        if (!field) return MRFROMLONG(FALSE);
        // A shorter limit can truncate the text, so the record reads it back.
        field->setMaxLength(SHORT1FROMMP(mp1));
        hwnd->text = field->text().toStdString();
        return MRFROMLONG(TRUE);
    case EM_QUERYCHANGED: {
        // Reading the flag clears it, so a second query with no edit in between returns FALSE.
        const bool changed = hwnd->controlState->changed;
        hwnd->controlState->changed = false;
        return MRFROMLONG(changed ? TRUE : FALSE);
    }
    case EM_SETSEL:
        if (!field) return MRFROMLONG(FALSE);
        // mp1 holds the anchor in its low short and the end in its high one; the length is their
        // difference, so 0 and 5 select the first five characters and a reversed pair selects
        // backwards.
        field->setSelection(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) - SHORT1FROMMP(mp1));
        return MRFROMLONG(TRUE);
    default:
        return nullptr;
    }
}

MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* button = dynamic_cast<QAbstractButton*>(hwnd->widget.data());
    // Computed once: the check messages below answer 0 or −1 for anything that is not a radio
    // button.
    const bool radio = isRadioButton(hwnd);
    switch (msg) {
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        // Character keys get vk 0, so only virtual keys can match the arrow and space tests.
        const USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        const bool arrow = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN;
        // Arrows with Ctrl or Alt go on to the dialog; arrow releases are swallowed without a
        // move, so each press moves once.
        if (radio && arrow && !(fs & (KC_CTRL | KC_ALT))) {
            if (!(fs & KC_KEYUP)) moveRadioCheck(hwnd, vk == VK_RIGHT || vk == VK_DOWN);
            return MRFROMLONG(TRUE);
        }
        // The space bar presses the button; the dialog serves the rest.
        if (vk == VK_SPACE) return passKeyToWidget(hwnd, mp1, mp2);
        // Every other key, Enter and Tab among them, goes to the dialog's WM_CHAR handling.
        return passKeyToDialog(hwnd, mp1, mp2);
    }
    case BM_SETCHECK: {
        // Push buttons answer 0 and are left unchanged.
        if (!button || !radio) return MRFROMLONG(0);
        const bool was = button->isChecked();
        setRadioCheck(hwnd, SHORT1FROMMP(mp1) != 0);
        // The answer is the previous state: 1 if the button was checked.
        return MRFROMLONG(was ? 1 : 0);
    }
    case BM_QUERYCHECK:
        return MRFROMLONG(button && radio && button->isChecked() ? 1 : 0);
    case BM_QUERYCHECKINDEX: {
        if (!radio) return MRFROMLONG(-1);
        const std::vector<HWND> group = radioGroupOf(hwnd);
        for (size_t i = 0; i < group.size(); ++i)
            if (static_cast<QAbstractButton*>(group[i]->widget.data())->isChecked()) return MRFROMLONG(i);
        return MRFROMLONG(-1);
    }
    case BM_CLICK:
        // click() follows the same path as a pointer click, so a push button reports itself as
        // pressed by the pointer.
        if (button) button->click();
        return nullptr;
    default:
        return nullptr;
    }
}

MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Static controls take no keys of their own and hand every key to the dialog.
    if (msg == WM_CHAR) return passKeyToDialog(hwnd, mp1, mp2);
    return nullptr;
}
