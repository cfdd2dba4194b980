// The help window and the pages it renders: panels of the library, the index
// and the built-in panel on using help.
#include "platform/qt/help_window.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Browsing a long chain of links must not grow the history without bound.
constexpr size_t MAX_HISTORY = 200;

QString html(const std::string& text) { return QString::fromUtf8(text.c_str()).toHtmlEscaped(); }

QString panelLink(USHORT panel, const QString& label) {
    return QStringLiteral("<a href=\"panel:%1\">%2</a>").arg(panel).arg(label);
}

QString renderPanel(const HelpInstance& help, const HelpPanel& panel) {
    QString out = QStringLiteral("<h2>");
    if (help.showPanelIds) out += QString::number(panel.number) + QStringLiteral(" &ndash; ");
    out += html(panel.title) + QStringLiteral("</h2>");
    bool inList = false;
    for (const HelpBlock& block : panel.blocks) {
        const bool item = block.kind == HelpBlock::ListItem;
        if (item && !inList) out += QStringLiteral("<ul>");
        if (!item && inList) out += QStringLiteral("</ul>");
        inList = item;
        out += item ? QStringLiteral("<li>") : QStringLiteral("<p>");
        for (const HelpSpan& span : block.spans)
            out += span.link ? panelLink(span.link, html(span.text)) : html(span.text);
        out += item ? QStringLiteral("</li>") : QStringLiteral("</p>");
    }
    if (inList) out += QStringLiteral("</ul>");
    return out;
}

// Every panel by its title and by its extra index terms, alphabetically.
QString renderIndex(const HelpInstance& help) {
    struct Entry {
        QString text;
        USHORT panel;
    };
    std::vector<Entry> entries;
    for (const HelpPanel& panel : help.library.panels) {
        entries.push_back({QString::fromUtf8(panel.title.c_str()), panel.number});
        for (const std::string& term : panel.indexTerms) entries.push_back({QString::fromUtf8(term.c_str()), panel.number});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = QString::compare(a.text, b.text, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.panel < b.panel;
    });
    QString out = QStringLiteral("<h2>Index</h2><ul>");
    for (const Entry& entry : entries) out += QStringLiteral("<li>") + panelLink(entry.panel, entry.text.toHtmlEscaped()) + QStringLiteral("</li>");
    return out + QStringLiteral("</ul>");
}

QString renderUsingHelp() {
    return QStringLiteral(
        "<h2>Using help</h2>"
        "<p>This window explains the program. It stays open beside the program, so you can read and "
        "work at the same time; close it when you no longer need it.</p>"
        "<ul>"
        "<li>Underlined words are links. Click one, or move to it with Tab and press Enter, to see the "
        "panel it names.</li>"
        "<li><b>Back</b> (or Esc, Backspace, Alt+Left) returns to the panel you saw before.</li>"
        "<li><b>Index</b> lists every panel by its title; click a title to open it. "
        "<a href=\"index:\">Open the index now.</a></li>"
        "<li>In the program, F1 shows help for the window you are working in, and F1 on a highlighted "
        "menu item shows help for that item. In a dialog, F1 or its Help button explains the dialog.</li>"
        "<li>The program's Help menu offers general help, help on its keys and the index.</li>"
        "<li>F1 in this window shows this panel.</li>"
        "</ul>");
}

}  // namespace

HelpWindow::HelpWindow(HWND instance) : QWidget(nullptr, Qt::Window), instance_(instance) {
    view_ = new QTextBrowser(this);
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    back_ = new QPushButton(QStringLiteral("&Back"), this);
    index_ = new QPushButton(QStringLiteral("&Index"), this);
    using_ = new QPushButton(QStringLiteral("&Using help"), this);
    for (QPushButton* button : {back_, index_, using_}) button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(index_);
    buttons->addWidget(using_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(view_);
    resize(560, 460);

    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { follow(url); });
    connect(back_, &QPushButton::clicked, this, [this] { back(); });
    connect(index_, &QPushButton::clicked, this, [this] { request({HelpPageKind::Index, 0}); });
    connect(using_, &QPushButton::clicked, this, [this] { request({HelpPageKind::UsingHelp, 0}); });

    // Esc steps back and closes the window once there is nothing to go back to.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!back()) close();
    });
    for (const QKeySequence& key : {QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Backspace)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] { back(); });
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { request({HelpPageKind::UsingHelp, 0}); });
}

void HelpWindow::display(HelpPage page) {
    if (!isVisible()) history_.clear();
    if (history_.empty() || history_.back() != page) history_.push_back(page);
    if (history_.size() > MAX_HISTORY) history_.erase(history_.begin());
    render();
    show();
    raise();
    activateWindow();
}

bool HelpWindow::back() {
    if (history_.size() < 2) return false;
    history_.pop_back();
    render();
    return true;
}

void HelpWindow::render() {
    back_->setEnabled(history_.size() > 1);
    const HelpInstance* help = helpInstanceOf(instance_);
    if (!help || history_.empty()) return;
    setWindowTitle(QString::fromUtf8(help->title.c_str()));
    const HelpPage page = history_.back();
    QString text;
    switch (page.kind) {
    case HelpPageKind::Panel:
        if (const HelpPanel* panel = help->library.find(page.panel)) text = renderPanel(*help, *panel);
        break;
    case HelpPageKind::Index:
        text = renderIndex(*help);
        break;
    case HelpPageKind::UsingHelp:
        text = renderUsingHelp();
        break;
    }
    view_->setHtml(text);
}

void HelpWindow::follow(const QUrl& url) {
    const QString target = url.toString();
    if (target == QStringLiteral("index:")) return request({HelpPageKind::Index, 0});
    if (target == QStringLiteral("using:")) return request({HelpPageKind::UsingHelp, 0});
    if (!target.startsWith(QStringLiteral("panel:"))) return;
    bool ok = false;
    const uint panel = target.mid(6).toUInt(&ok);
    if (ok && panel > 0 && panel <= 0xFFFF) request({HelpPageKind::Panel, static_cast<USHORT>(panel)});
}

// Goes through the manager so that a link to a missing panel is reported.
void HelpWindow::request(HelpPage page) {
    if (HelpInstance* help = helpInstanceOf(instance_)) displayHelpPage(*help, page);
}
