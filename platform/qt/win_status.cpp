// The status line of a frame: a QStatusBar of the frame's QMainWindow holding
// one widget that places a label per part itself, in the dialog font, as
// StatusLayoutParts says.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QResizeEvent>
#include <QStatusBar>
#include <QString>
#include <algorithm>
#include <vector>

#include "platform/pmstatus.h"
#include "platform/qt/win_internal.h"

namespace {

// One way a part can read: the text to show and, optionally, a sample text whose width the part
// reserves instead, so the space a part asks for need not follow its current text.
struct StatusForm {
    QString text;
    QString widthOf;  // empty where the text's own width serves
    friend bool operator==(const StatusForm&, const StatusForm&) = default;
};

class StatusLine : public QWidget {
public:
    // Each part starts with one empty form, so forms_[part] is never empty; statusFullText relies
    // on that when it takes front(). WinCreateStatusLine rejects zero parts, which keeps
    // labels_.front() below valid.
    StatusLine(QWidget* parent, ULONG parts) : QWidget(parent), forms_(parts, std::vector<StatusForm>{StatusForm{}}) {
        for (ULONG i = 0; i < parts; ++i) {
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("part%1").arg(i));
            label->setTextFormat(Qt::PlainText);
            labels_.push_back(label);
        }
        setMinimumHeight(labels_.front()->sizeHint().height());
    }

    void setForms(ULONG part, std::vector<StatusForm> forms) {
        // Setting the same forms again, such as a repeated text, neither moves nor repaints
        // anything.
        if (forms_[part] == forms) return;
        forms_[part] = std::move(forms);
        place();
    }

    ULONG parts() const { return static_cast<ULONG>(labels_.size()); }
    const std::vector<StatusForm>& forms(ULONG part) const { return forms_[part]; }
    QLabel* label(ULONG part) const { return labels_[part]; }

    // It asks for no width, so that long texts never widen the window.
    QSize sizeHint() const override { return QSize(0, minimumHeight()); }
    QSize minimumSizeHint() const override { return QSize(0, minimumHeight()); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Runs on every form change and every resize, measuring each form, asking StatusLayoutParts
    // for one place per part and then setting each label's geometry and text.
    void place() {
        const QFontMetrics metrics(font());
        // If '4' is the widest digit, "12:05" is measured as "44:44", so a changing number asks
        // for the same width whatever its digits.
        QChar widestDigit = QLatin1Char('0');
        for (char c = '1'; c <= '9'; ++c)
            if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widestDigit))
                widestDigit = QLatin1Char(c);
        // A text's width with every digit as wide as the widest.
        const auto widthOf = [&](QString text) -> LONG {
            for (QChar& c : text)
                if (c.isDigit()) c = widestDigit;
            return metrics.horizontalAdvance(text);
        };
        std::vector<std::vector<LONG>> widths;
        for (const std::vector<StatusForm>& forms : forms_) {
            std::vector<LONG>& w = widths.emplace_back();
            // A form asks for the larger of its text's width and its sample's width; an empty
            // sample measures zero, so the text alone decides.
            for (const StatusForm& f : forms) w.push_back(std::max(widthOf(f.text), widthOf(f.widthOf)));
        }
        const std::vector<STATUSPLACE> places = StatusLayoutParts(width(), 2 * metrics.averageCharWidth(), widths);
        for (size_t i = 0; i < labels_.size(); ++i) {
            const STATUSPLACE& p = places[i];
            labels_[i]->setGeometry(p.x, 0, p.cx, height());
            // The place chooses which of the part's forms is shown, so a narrow line can switch a
            // part to a shorter form.
            const QString& text = forms_[i][p.form].text;
            // A text wider than its place is cut at the right with an ellipsis; statusFullText
            // still gives the whole text.
            const QString shown = metrics.horizontalAdvance(text) <= p.cx
                                      ? text
                                      : metrics.elidedText(text, Qt::ElideRight, p.cx);
            // Only a changed text is passed to the label, so a resize that leaves it unchanged
            // does not reset it.
            if (labels_[i]->text() != shown) labels_[i]->setText(shown);
        }
    }

    std::vector<std::vector<StatusForm>> forms_;
    std::vector<QLabel*> labels_;
};

// Returns null for anything but a live frame that already has a status line, so the queries below
// never create one.
StatusLine* statusLineOf(HWND frame) {
    if (!isLiveWindow(frame) || frame->kind != WindowKind::Frame) return nullptr;
    auto* window = qobject_cast<QMainWindow*>(frame->widget.data());
    // QMainWindow::statusBar() would create one; only findChild looks.
    auto* bar = window ? window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return bar ? bar->findChild<StatusLine*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

BOOL WinCreateStatusLine(HWND frame, ULONG parts) {
    if (parts == 0 || parts > STATUS_MAX_PARTS || !isLiveWindow(frame) || frame->kind != WindowKind::Frame)
        return FALSE;
    auto* window = qobject_cast<QMainWindow*>(frame->widget.data());
    // A frame that already has a status bar is refused, so each frame gets at most one status
    // line.
    if (!window || window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) return FALSE;
    auto* bar = new QStatusBar(window);
    bar->setFont(QApplication::font());
    bar->setSizeGripEnabled(false);
    bar->addWidget(new StatusLine(bar, parts), 1);
    window->setStatusBar(bar);
    return TRUE;
}

BOOL WinSetStatusForms(HWND frame, ULONG part, ULONG count, const STATUSFORM* forms) {
    StatusLine* line = statusLineOf(frame);
    // Zero forms are refused, keeping every part with at least one form.
    if (!line || part >= line->parts() || count == 0 || !forms) return FALSE;
    std::vector<StatusForm> set;
    for (ULONG i = 0; i < count; ++i)
        set.push_back(StatusForm{QString::fromUtf8(forms[i].text ? forms[i].text : ""),
                                 forms[i].widthOf ? QString::fromUtf8(forms[i].widthOf) : QString()});
    line->setForms(part, std::move(set));
    return TRUE;
}

BOOL WinSetStatusText(HWND frame, ULONG part, PCSZ text) {
    // A plain text is a single form with no sample, so its part asks for exactly that text's
    // width.
    const STATUSFORM form{text, nullptr};
    return WinSetStatusForms(frame, part, 1, &form);
}

QLabel* statusPartOf(HWND frame, ULONG part) {
    StatusLine* line = statusLineOf(frame);
    return line && part < line->parts() ? line->label(part) : nullptr;
}

QString statusFullText(HWND frame, ULONG part) {
    StatusLine* line = statusLineOf(frame);
    // Gives the first form's full text, not the possibly shortened text that the label shows.
    return line && part < line->parts() ? line->forms(part).front().text : QString();
}
