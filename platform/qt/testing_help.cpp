// The testing interface for the help window and for F1 on open menus.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWindow>

#include "platform/qt/help_window.h"
#include "platform/testing.h"

namespace {

// Null when the handle names no help instance or the instance holds no window.
HelpWindow* windowOf(HWND helpInstance) {
    HelpInstance* help = helpInstanceOf(helpInstance);
    return help ? help->window.data() : nullptr;
}

// Most queries go through this, so a hidden help window reads the same as no window at all.
HelpWindow* visibleWindowOf(HWND helpInstance) {
    HelpWindow* window = windowOf(helpInstance);
    return window && window->isVisible() ? window : nullptr;
}

// Events are processed right after the click so the button's effect has happened before the caller
// looks at the window.
void press(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

// Opens the menus that lead to an action with the mouse, outermost first, and
// points at the action: a click on a title of the menu bar, the pointer moved
// onto an item of a menu. False when the action did not become the active one.
bool pointAt(QAction* action, int depth) {
    // Depth bounds the climb through parent menus; past eight levels the answer is false rather
    // than further recursion.
    if (depth > 8) return false;
    // An action can sit in several containers; the first menu bar or menu met decides the answer.
    for (QObject* container : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QMenuBar*>(container)) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(action).center());
            QApplication::processEvents();
            return bar->activeAction() == action;
        }
        if (auto* menu = qobject_cast<QMenu*>(container)) {
            // A closed submenu is opened first by pointing at the action that leads to it, which
            // climbs up to the bar.
            if (!menu->isVisible() && !pointAt(menu->menuAction(), depth + 1)) return false;
            // A menu heeds the pointer only once it has moved a little since
            // the menu opened, so it comes from the menu's far corner.
            const QPoint at = menu->actionGeometry(action).center();
            // Example: a menu 200 wide with the item centred at x 40 gives a far x of 198, and y
            // is picked the same way from the height.
            const QPoint far(at.x() < menu->width() / 2 ? menu->width() - 2 : 1,
                             at.y() < menu->height() / 2 ? menu->height() - 2 : 1);
            // Up to four round trips are tried, since one move may not make the menu take the
            // pointer.
            for (int step = 0; step < 4 && menu->activeAction() != action; ++step) {
                QTest::mouseMove(menu, far);
                QTest::mouseMove(menu, at);
            }
            return menu->activeAction() == action;
        }
    }
    return false;
}

}  // namespace

// Maps the page kind shown to the test value; a missing or hidden window reads as hidden.
TestHelpView TestHelpQueryView(HWND helpInstance) {
    const HelpWindow* window = visibleWindowOf(helpInstance);
    if (!window) return TEST_HELP_HIDDEN;
    switch (window->current().kind) {
    case HelpPageKind::Panel: return TEST_HELP_PANEL;
    case HelpPageKind::Index: return TEST_HELP_INDEX;
    case HelpPageKind::UsingHelp: return TEST_HELP_USING;
    }
    // Reached only for a kind outside the enumerators above.
    return TEST_HELP_HIDDEN;
}

ULONG TestHelpQueryPanel(HWND helpInstance) {
    // The visible window is looked up a second time; the first check already found it showing a
    // panel.
    return TestHelpQueryView(helpInstance) == TEST_HELP_PANEL ? visibleWindowOf(helpInstance)->current().panel : 0;
}

bool TestHelpIsVisible(HWND helpInstance) { return visibleWindowOf(helpInstance) != nullptr; }

std::string TestHelpQueryTitle(HWND helpInstance) {
    // Unlike the other queries, the title is read from a hidden window too.
    const HelpWindow* window = windowOf(helpInstance);
    return window ? window->windowTitle().toStdString() : std::string();
}

std::string TestHelpQueryText(HWND helpInstance) {
    const HelpWindow* window = visibleWindowOf(helpInstance);
    if (!window) return {};
    // Panels and the using-help page give the browser's plain text.
    if (window->current().kind != HelpPageKind::Index) return window->view()->toPlainText().toStdString();
    // The index reads as its heading and its entries, one a line.
    QString text = QStringLiteral("Index");
    const QAbstractItemModel* entries = window->indexList()->model();
    // Example: entries A and B give the text "Index", "A" and "B" on three lines.
    for (int row = 0; entries && row < entries->rowCount(); ++row)
        text += QLatin1Char('\n') + entries->index(row, 0).data().toString();
    return text.toStdString();
}

bool TestHelpFollowLink(HWND helpInstance, ULONG panel) {
    HelpWindow* window = visibleWindowOf(helpInstance);
    if (!window) return false;
    if (window->current().kind == HelpPageKind::Index) {
        // Click the first entry of the panel, scrolled into view.
        QListView* list = window->indexList();
        const QAbstractItemModel* entries = list->model();
        for (int row = 0; entries && row < entries->rowCount(); ++row) {
            const QModelIndex entry = entries->index(row, 0);
            // Entries carry their panel number under Qt::UserRole; only the first matching entry
            // is clicked.
            if (entry.data(Qt::UserRole).toUInt() != panel) continue;
            list->scrollTo(entry);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(entry).center());
            QApplication::processEvents();
            return true;
        }
        return false;
    }
    QTextBrowser* view = window->view();
    // Panel links are anchors whose href is panel:N, so panel 12 looks for panel:12.
    const QString href = QStringLiteral("panel:%1").arg(panel);
    // Every fragment of every block is scanned and the first anchor with that href is clicked;
    // none gives false.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href) continue;
            // Click in the middle of the link's text, scrolled into view, as a
            // person would.
            QTextCursor cursor(view->document());
            // Example: a fragment at position 30 of length 10 puts the cursor at 35, inside the
            // link rather than on its edge.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            view->setTextCursor(cursor);
            view->ensureCursorVisible();
            QPoint point = view->cursorRect().center();
            // A one-character link puts the cursor at the character's left edge, so the point
            // moves two pixels right to land on it.
            if (fragment.length() < 2) point.rx() += 2;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QApplication::processEvents();
            return true;
        }
    }
    return false;
}

bool TestHelpBack(HWND helpInstance) {
    HelpWindow* window = visibleWindowOf(helpInstance);
    // With Back disabled nothing is clicked and the call reports false.
    if (!window || !window->backButton()->isEnabled()) return false;
    press(window->backButton());
    return true;
}

void TestHelpShowIndex(HWND helpInstance) {
    if (HelpWindow* window = visibleWindowOf(helpInstance)) press(window->indexButton());
}

void TestHelpShowUsing(HWND helpInstance) {
    if (HelpWindow* window = visibleWindowOf(helpInstance)) press(window->usingButton());
}

void TestHelpKey(HWND helpInstance, int qtKey, int qtModifiers) {
    HelpWindow* window = visibleWindowOf(helpInstance);
    if (!window) return;
    // The window is activated and the view focused first so the key reaches the view as a real
    // press would.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    window->view()->setFocus();
    QTest::keyClick(window->view(), static_cast<Qt::Key>(qtKey), static_cast<Qt::KeyboardModifiers>(qtModifiers));
    QApplication::processEvents();
}

void TestHelpClose(HWND helpInstance) {
    if (HelpWindow* window = visibleWindowOf(helpInstance)) window->close();
    // Events are processed even when no window was visible to close.
    QApplication::processEvents();
}

TestHelpGeometry TestHelpQueryGeometry(HWND helpInstance, HWND frame) {
    auto rectOf = [](const QRect& r) { return TestScreenRect{r.x(), r.y(), r.width(), r.height()}; };
    TestHelpGeometry geometry;
    // Fields not set here keep their defaults when the help window is hidden or the frame is not
    // live.
    if (const HelpWindow* window = visibleWindowOf(helpInstance)) geometry.help = rectOf(window->frameGeometry());
    if (!isLiveWindow(frame) || !frame->widget) return geometry;
    const QWidget* top = frame->widget->window();
    geometry.frame = rectOf(top->frameGeometry());
    // The available geometry is the screen's area without the parts the desktop reserves.
    if (const QScreen* screen = top->screen()) geometry.screen = rectOf(screen->availableGeometry());
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    if (menu && menu->widget)
        geometry.menuBar = rectOf(QRect(menu->widget->mapToGlobal(QPoint(0, 0)), menu->widget->size()));
    return geometry;
}

bool TestHelpHighlightMenuItem(HWND frame, USHORT itemId) {
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    if (!menu) return false;
    // Menu item ids map to their actions; an unknown id gives false.
    auto found = menu->menuItems.find(itemId);
    if (found == menu->menuItems.end()) return false;
    const bool done = pointAt(found->second, 0);
    QApplication::processEvents();
    return done;
}

void TestHelpCloseMenus() {
    // One popup is closed per pass; the cap of 16 ends the loop if closing never clears the active
    // popup.
    for (int open = 0; open < 16 && QApplication::activePopupWidget(); ++open) QApplication::activePopupWidget()->close();
    QApplication::processEvents();
}

bool TestHelpRequestFromDialog(HWND owner, USHORT dialogId, USHORT controlId, bool button) {
    // With no help manager installed nothing could serve the request.
    if (!helpRequestHandler) return false;
    // Only the parts of a dialog that help routing looks at.
    auto* dialog = new WindowRec;
    dialog->kind = WindowKind::Dialog;
    dialog->id = dialogId;
    dialog->parent = HWND_DESKTOP;
    dialog->owner = owner;
    // The control is the dialog's child and owned by it, so routing can climb from the control to
    // the dialog's id.
    auto* control = new WindowRec;
    control->kind = WindowKind::Control;
    control->id = controlId;
    control->parent = dialog;
    control->owner = dialog;
    dialog->children.push_back(control);
    // Registered so both read as live windows while the handler runs, and unregistered before
    // deletion so the registry never holds a freed record.
    registerWindow(dialog);
    registerWindow(control);
    // A button request names the dialog with the control's id; a key request starts from the
    // control with id 0, as F1 would.
    const bool served = button ? helpRequestHandler(dialog, HelpRequest::Button, controlId)
                               : helpRequestHandler(control, HelpRequest::Key, 0);
    unregisterWindow(control);
    unregisterWindow(dialog);
    delete control;
    delete dialog;
    QApplication::processEvents();
    return served;
}
