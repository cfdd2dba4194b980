// The help window and the pages it renders: panels of the library, the index
// and the built-in panel on using help.
#include "platform/qt/help_window.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/help_index.h"
#include "platform/qt/help_placement.h"

namespace {

// Browsing a long chain of links must not grow the history without bound.
constexpr size_t MAX_HISTORY = 200;

// Converts UTF-8 text to escaped HTML, so that characters such as < and & in a panel's text show
// as text and not as markup.
QString html(const std::string& text) { return QString::fromUtf8(text.c_str()).toHtmlEscaped(); }

// Builds the link that follow() parses back: panel 12 with label L becomes <a
// href="panel:12">L</a>.
QString panelLink(USHORT panel, const QString& label) {
    return QStringLiteral("<a href=\"panel:%1\">%2</a>").arg(panel).arg(label);
}

// Builds the HTML for the text view: a heading with the title, preceded by the panel number when
// showPanelIds is set, then one paragraph per block, with each run of list items gathered into one
// bulleted list.
QString renderPanel(const HelpInstance& help, const HelpPanel& panel) {
    QString out = QStringLiteral("<h2>");
    if (help.showPanelIds) out += QString::number(panel.number) + QStringLiteral(" &ndash; ");
    out += html(panel.title) + QStringLiteral("</h2>");
    // inList records whether a <ul> is open, so consecutive ListItem blocks share one list; for
    // example, blocks item, item, text give <ul><li>..</li><li>..</li></ul><p>..</p>.
    bool inList = false;
    for (const HelpBlock& block : panel.blocks) {
        const bool item = block.kind == HelpBlock::ListItem;
        if (item && !inList) out += QStringLiteral("<ul>");
        if (!item && inList) out += QStringLiteral("</ul>");
        inList = item;
        out += item ? QStringLiteral("<li>") : QStringLiteral("<p>");
        // A span with a nonzero link becomes a link to that panel; a span whose link is 0 is plain
        // text.
        for (const HelpSpan& span : block.spans)
            out += span.link ? panelLink(span.link, html(span.text)) : html(span.text);
        out += item ? QStringLiteral("</li>") : QStringLiteral("</p>");
    }
    // Closes a list that runs to the last block.
    if (inList) out += QStringLiteral("</ul>");
    return out;
}

// Its "index:" link is handled by follow() in the same way as the Index button.
QString renderUsingHelp() {
    return QStringLiteral(
        "<h2>Using help</h2>"
        "<p>This window explains the program. It stays open beside the program, so you can read and "
        "work at the same time; close it when you no longer need it.</p>"
        "<ul>"
        "<li>Underlined words are links. Click one, or move to it with Tab and press Enter, to see the "
        "panel it names.</li>"
        "<li><b>Back</b> (or Esc, Backspace, Alt+Left) returns to the panel you saw before.</li>"
        "<li><b>Index</b> lists every panel by its title and by further keywords, alphabetically; click an "
        "entry, or move to it with the arrow keys and press Enter, to open its panel. "
        "<a href=\"index:\">Open the index now.</a></li>"
        "<li>In the program, F1 shows help for the window you are working in, and F1 on a highlighted "
        "menu item, greyed or not, shows help for that item. In a dialog that has a Help button, F1 or "
        "the button explains the dialog.</li>"
        "<li>The program's Help menu offers general help, help on its keys and the index.</li>"
        "<li>F1 in this window shows this panel.</li>"
        "</ul>");
}

}  // namespace

// The index as a list model: a list view asks only for the rows it shows, so
// that the largest library's index is shown as fast as a short one.
class HelpIndexModel : public QAbstractListModel {
public:
    // The model keeps the index it is given; render() builds it once and reuses it after that.
    HelpIndexModel(HelpIndex index, QObject* parent) : QAbstractListModel(parent), index_(std::move(index)) {}

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(index_.entries.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // A row outside the entries yields an empty value and never indexes past the vector.
        if (!index.isValid() || static_cast<size_t>(index.row()) >= index_.entries.size()) return {};
        const HelpIndex::Entry& entry = index_.entries[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole: {
            // The text is converted with its explicit length, since a string_view need not end in
            // a null character.
            const std::string_view text = index_.textOf(entry);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Qt::UserRole:
            // The panel number, which the constructor's open handler reads back to request the
            // panel.
            return entry.panel;
        case Qt::ForegroundRole:  // every entry is a link and looks like one
            return QGuiApplication::palette().link();
        case Qt::FontRole: {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        default:
            return {};
        }
    }

private:
    HelpIndex index_;
};

// Builds a stack holding the text view and the index page below a row of Back, Index and Using
// help buttons, and connects links, buttons and keys to request() and back().
HelpWindow::HelpWindow(HWND instance) : QWidget(nullptr, Qt::Window), instance_(instance) {
    view_ = new QTextBrowser;
    // The browser does not follow links itself; anchorClicked goes to follow(), so every change of
    // page passes through the manager and the history.
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    indexPage_ = new QWidget;
    auto* heading = new QLabel(QStringLiteral("<h2>Index</h2>"), indexPage_);
    indexList_ = new QListView(indexPage_);
    // Rows of one height are laid out without measuring each of them.
    indexList_->setUniformItemSizes(true);
    indexList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* indexLayout = new QVBoxLayout(indexPage_);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(heading);
    indexLayout->addWidget(indexList_);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(view_);
    pages_->addWidget(indexPage_);

    back_ = new QPushButton(QStringLiteral("&Back"), this);
    index_ = new QPushButton(QStringLiteral("&Index"), this);
    using_ = new QPushButton(QStringLiteral("&Using help"), this);
    // No button becomes an auto-default button that Enter would press.
    for (QPushButton* button : {back_, index_, using_}) button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(index_);
    buttons->addWidget(using_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(pages_);
    // The starting size; placeBeside() may make the window shorter to fit the screen.
    resize(560, 460);

    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { follow(url); });
    // A click opens an entry, as a link does; so do Enter and, where the style
    // wants it, a double click.
    auto open = [this](const QModelIndex& entry) {
        // request() goes through the manager, which reports a panel that the library lacks.
        if (entry.isValid()) request({HelpPageKind::Panel, static_cast<USHORT>(entry.data(Qt::UserRole).toUInt())});
    };
    connect(indexList_, &QListView::clicked, this, open);
    connect(indexList_, &QListView::activated, this, open);
    connect(back_, &QPushButton::clicked, this, [this] { back(); });
    connect(index_, &QPushButton::clicked, this, [this] { request({HelpPageKind::Index, 0}); });
    connect(using_, &QPushButton::clicked, this, [this] { request({HelpPageKind::UsingHelp, 0}); });

    // Esc steps back and closes the window once there is nothing to go back to.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // back() returns false when there are fewer than two pages, so Esc on the first page
        // closes the window.
        if (!back()) close();
    });
    // Back (Alt+Left on many platforms) and Backspace only step back; unlike Esc they never close
    // the window.
    for (const QKeySequence& key : {QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Backspace)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] { back(); });
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { request({HelpPageKind::UsingHelp, 0}); });
}

void HelpWindow::display(HelpPage page, HWND owner) {
    const bool opening = !isVisible();
    // A window that is not visible was closed or never shown, so its history starts over; after
    // closing on panel 5, showing panel 7 leaves only panel 7, with Back disabled.
    if (opening) history_.clear();
    // Asking again for the page already on top adds nothing, so repeated requests don't take
    // several Backs to undo.
    if (history_.empty() || history_.back() != page) history_.push_back(page);
    // Drops the oldest page once the history grows past MAX_HISTORY, so the 201st page leaves 200.
    if (history_.size() > MAX_HISTORY) history_.erase(history_.begin());
    render();
    // Placement happens only when the window opens, so a window the user has moved stays where it
    // is.
    if (opening) placeBeside(owner);
    show();
    raise();
    activateWindow();
}

// The current page is the last one in the history; popping it leaves the one before on top.
bool HelpWindow::back() {
    if (history_.size() < 2) return false;
    history_.pop_back();
    render();
    return true;
}

void HelpWindow::render() {
    // Back is enabled only when there is a page before the current one.
    back_->setEnabled(history_.size() > 1);
    const HelpInstance* help = helpInstanceOf(instance_);
    // When the instance is gone, for example after detach() clears instance_, or the history is
    // empty, the window keeps what it shows.
    if (!help || history_.empty()) return;
    setWindowTitle(QString::fromUtf8(help->title.c_str()));
    const HelpPage page = history_.back();
    if (page.kind == HelpPageKind::Index) {
        // The index is built from the library only the first time it is shown.
        if (!indexModel_) {
            indexModel_ = new HelpIndexModel(buildHelpIndex(help->library), this);
            indexList_->setModel(indexModel_);
        }
        pages_->setCurrentWidget(indexPage_);
        return;
    }
    QString text;
    if (page.kind == HelpPageKind::UsingHelp) {
        text = renderUsingHelp();
    } else if (const HelpPanel* panel = help->library.find(page.panel)) {
        text = renderPanel(*help, *panel);
    }
    view_->setHtml(text);
    pages_->setCurrentWidget(view_);
}

// Where the window manager, if any, leaves the choice to the program, the
// window opens beside the owner frame rather than over its menu bar.
void HelpWindow::placeBeside(HWND owner) {
    // Without a live owner that has a widget, there is neither frame nor screen, and Qt keeps its
    // own placement.
    const QWidget* frame = isLiveWindow(owner) && owner->widget ? owner->widget->window() : nullptr;
    const QScreen* screen = frame ? frame->screen() : nullptr;
    if (!screen) return;
    // Converts Qt rectangles to the Qt-free HelpRect that placeHelpWindow() takes.
    auto rectOf = [](const QRect& r) { return HelpRect{r.x(), r.y(), r.width(), r.height()}; };
    const QRect ownerRect = frame->frameGeometry();
    // Without a visible menu bar, the top of the owner's frame stands for the menu's bottom.
    int menuBottom = ownerRect.top();
    // The menu bar's bottom edge in screen coordinates, below which the fallback placement starts.
    const HWND menu = WinWindowFromID(owner, FID_MENU);
    if (menu && menu->widget && menu->widget->isVisible())
        menuBottom = menu->widget->mapToGlobal(QPoint(0, menu->widget->height())).y();
    // The window manager's frame around this window is known once it was
    // shown; until then the owner's stands in for it.
    const QSize decoration = frameGeometry().size() != size() ? frameGeometry().size() - size()
                                                              : frame->frameGeometry().size() - frame->size();
    // The placement works on the outer size; a 560x460 window with a 10x30 decoration counts as
    // 570x490.
    const QSize outer = size() + decoration;
    const HelpRect placed =
        placeHelpWindow(rectOf(ownerRect), menuBottom, outer.width(), outer.height(), rectOf(screen->availableGeometry()));
    // When placeHelpWindow() shortened the window, the inner height is the placed height less the
    // decoration; a placed height of 400 with a decoration 30 high gives 370.
    if (placed.cy != outer.height()) resize(width(), placed.cy - decoration.height());
    move(placed.x, placed.y);
}
// Handles the three kinds of link that the pages contain; any other target is ignored.
void HelpWindow::follow(const QUrl& url) {
    const QString target = url.toString();
    if (target == QStringLiteral("index:")) return request({HelpPageKind::Index, 0});
    if (target == QStringLiteral("using:")) return request({HelpPageKind::UsingHelp, 0});
    if (!target.startsWith(QStringLiteral("panel:"))) return;
    bool ok = false;
    // mid(6) skips "panel:", so "panel:42" gives 42; text that is not a number, 0, and numbers
    // above 0xFFFF are dropped.
    const uint panel = target.mid(6).toUInt(&ok);
    if (ok && panel > 0 && panel <= 0xFFFF) request({HelpPageKind::Panel, static_cast<USHORT>(panel)});
}

// Goes through the manager so that a link to a missing panel is reported.
void HelpWindow::request(HelpPage page) {
    // The manager calls display() in turn; once the instance is gone, nothing happens.
    if (HelpInstance* help = helpInstanceOf(instance_)) displayHelpPage(*help, page);
}
