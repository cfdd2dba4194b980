// Menu bars built from menu resources, and the menu window's messages.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include "platform/qt/win_internal.h"

namespace {

// "~" marks the mnemonic on the platform, "&" in Qt; a tab separates the key
// hint, which Qt's menus show in their second column as well.
QString menuText(const char* text) {
    QString result;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '~') result += '&';
        else if (*c == '&') result += "&&";
        else result += QChar::fromLatin1(*c);
    }
    return result;
}

// Help: F1 on an open menu asks the help manager about the highlighted item
// (or, with none highlighted, the submenu itself), naming the item's id.
class MenuHelpFilter : public QObject {
public:
    MenuHelpFilter(HWND menuWindow, QObject* parent) : QObject(parent), menuWindow_(menuWindow) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
            !helpRequestHandler || !isLiveWindow(menuWindow_))
            return false;
        auto* menu = static_cast<QMenu*>(watched);
        const QAction* action = menu->activeAction() ? menu->activeAction() : menu->menuAction();
        for (const auto& [id, item] : menuWindow_->menuItems) {
            if (item != action) continue;
            // The menus close first, so that the help window they would keep
            // from the input ends up active.
            for (int open = 0; open < 16 && QApplication::activePopupWidget(); ++open)
                QApplication::activePopupWidget()->close();
            helpRequestHandler(menuWindow_, HelpRequest::Key, id);
            return true;
        }
        return false;
    }

private:
    HWND menuWindow_;
};

// On the platform the selection moves onto greyed items too, by mouse and by
// keys, so that F1 can explain why an item is greyed; choosing one still does
// nothing. Qt's styles paint no selection on a greyed item, so the selected one
// gets an outline.
//
// Esc in an open menu closes it and leaves the menu bar with the keyboard, its
// title selected, so that the arrows and the mnemonics reach the other menus
// and a second Esc gives the keys back to the window. Qt's styles paint a
// title selected only while its menu is open, which left that state unseen:
// keys the window would take did nothing. While the bar has the keyboard its
// selected title is painted as an open one is.
class MenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* title = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && title && (title->state & State_Selected) && widget && widget->hasFocus()) {
            QStyleOptionMenuItem shown = *title;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        const bool greyedSelection = (option->state & State_Selected) && !(option->state & State_Enabled);
        if (element != CE_MenuItem || !greyedSelection) return;
        painter->save();
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Highlight));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(1, 0, -2, -1));
        painter->restore();
    }
};

// One style serves the bar and every menu for the whole run; widgets do not
// own their style.
MenuStyle* menuStyle() {
    static MenuStyle* const style = new MenuStyle;
    return style;
}

void addItems(HWND menuWindow, HWND frame, QMenu* menu, std::span<const MenuItemResource> items) {
    menu->setStyle(menuStyle());
    menu->installEventFilter(new MenuHelpFilter(menuWindow, menu));
    for (const MenuItemResource& item : items) {
        if (item.style & MIS_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        if (item.style & MIS_SUBMENU) {
            QMenu* submenu = menu->addMenu(menuText(item.text));
            menuWindow->menuItems[item.id] = submenu->menuAction();
            addItems(menuWindow, frame, submenu, item.submenu);
            continue;
        }
        QAction* action = menu->addAction(menuText(item.text));
        action->setEnabled(!(item.attribute & MIA_DISABLED));
        action->setCheckable(item.attribute & MIA_CHECKED);
        action->setChecked(item.attribute & MIA_CHECKED);
        const ULONG msg = (item.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
        const USHORT id = item.id;
        QObject::connect(action, &QAction::triggered, [frame, msg, id] {
            WinSendMsg(frame, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
        menuWindow->menuItems[id] = action;
    }
}

USHORT attributesOf(const QAction* action) {
    USHORT attributes = 0;
    if (!action->isEnabled()) attributes |= MIA_DISABLED;
    if (action->isChecked()) attributes |= MIA_CHECKED;
    return attributes;
}

MRESULT menuProc(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case MM_SETITEMATTR: {
        auto found = menu->menuItems.find(SHORT1FROMMP(mp1));
        if (found == menu->menuItems.end()) return MRFROMLONG(FALSE);
        const USHORT mask = SHORT1FROMMP(mp2);
        const USHORT value = SHORT2FROMMP(mp2);
        if (mask & MIA_DISABLED) found->second->setEnabled(!(value & MIA_DISABLED));
        if (mask & MIA_CHECKED) {
            found->second->setCheckable(true);
            found->second->setChecked(value & MIA_CHECKED);
        }
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR: {
        auto found = menu->menuItems.find(SHORT1FROMMP(mp1));
        if (found == menu->menuItems.end()) return MRFROMLONG(0);
        return MRFROMSHORT(attributesOf(found->second) & SHORT1FROMMP(mp2));
    }
    default:
        return WinDefWindowProc(menu, msg, mp1, mp2);
    }
}

}  // namespace

HWND createMenuWindow(HWND frame, const MenuResource& resource) {
    auto* menu = new WindowRec;
    menu->kind = WindowKind::Menu;
    menu->className = "#4";
    menu->proc = menuProc;
    menu->id = FID_MENU;
    menu->parent = frame;
    menu->owner = frame;
    auto* mainWindow = static_cast<QMainWindow*>(frame->widget.data());
    QMenuBar* bar = mainWindow->menuBar();
    bar->setStyle(menuStyle());
    menu->widget = bar;
    for (const MenuItemResource& item : resource.items) {
        if (item.style & MIS_SUBMENU) {
            QMenu* submenu = bar->addMenu(menuText(item.text));
            menu->menuItems[item.id] = submenu->menuAction();
            addItems(menu, frame, submenu, item.submenu);
        } else {
            QAction* action = bar->addAction(menuText(item.text));
            const USHORT id = item.id;
            QObject::connect(action, &QAction::triggered, [frame, id] {
                WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
            });
            menu->menuItems[id] = action;
        }
    }
    frame->children.push_back(menu);
    registerWindow(menu);
    return menu;
}
