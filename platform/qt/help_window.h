// The help window: one non-modal top-level window per help instance, with the
// page, Back, Index and Using help.
#pragma once

#include <QWidget>

#include <vector>

#include "platform/qt/help_manager.h"

class QPushButton;
class QTextBrowser;
class QUrl;

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(HWND instance);

    // Shows the page and brings the window up; the page shown before it is
    // kept for Back. A window that was closed starts a fresh history.
    void display(HelpPage page);
    // Returns to the page before; false when there is none.
    bool back();
    HelpPage current() const { return history_.empty() ? HelpPage{} : history_.back(); }
    // Cuts the window off from an instance that is being destroyed.
    void detach() { instance_ = NULLHANDLE; }

    QTextBrowser* view() const { return view_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* indexButton() const { return index_; }
    QPushButton* usingButton() const { return using_; }

private:
    void render();
    void follow(const QUrl& url);
    void request(HelpPage page);

    HWND instance_;
    std::vector<HelpPage> history_;
    QTextBrowser* view_;
    QPushButton* back_;
    QPushButton* index_;
    QPushButton* using_;
};
