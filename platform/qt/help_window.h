// The help window: one non-modal top-level window per help instance, with the
// page, Back, Index and Using help.
#pragma once

#include <QWidget>

#include <vector>

#include "platform/qt/help_manager.h"

class HelpIndexModel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QUrl;

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(HWND instance);

    // Shows the page and brings the window up; the page shown before it is
    // kept for Back. A window that was closed starts a fresh history and opens
    // beside the owner frame (when there is one).
    void display(HelpPage page, HWND owner);
    // Returns to the page before; false when there is none.
    bool back();
    HelpPage current() const { return history_.empty() ? HelpPage{} : history_.back(); }
    // Cuts the window off from an instance that is being destroyed.
    void detach() { instance_ = NULLHANDLE; }

    // The panels and the panel on using help are shown in the text view, the
    // index in the list.
    QTextBrowser* view() const { return view_; }
    QListView* indexList() const { return indexList_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* indexButton() const { return index_; }
    QPushButton* usingButton() const { return using_; }

private:
    void render();
    void placeBeside(HWND owner);
    void follow(const QUrl& url);
    void request(HelpPage page);

    HWND instance_;
    std::vector<HelpPage> history_;
    QStackedWidget* pages_;
    QTextBrowser* view_;
    QWidget* indexPage_;
    QListView* indexList_;
    HelpIndexModel* indexModel_ = nullptr;  // built when the index is first shown
    QPushButton* back_;
    QPushButton* index_;
    QPushButton* using_;
};
