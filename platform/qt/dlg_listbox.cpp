// List boxes: a column of text items with a selection, on QListWidget.
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "platform/pmclipboard.h"
#include "platform/qt/dlg_internal.h"

namespace {

// setControlText does nothing here, so a list box's rows change only through the LM_ messages that
// listBoxProc handles.
class ListBoxWidget : public ControlWidgetOf<QListWidget> {
public:
    using ControlWidgetOf::ControlWidgetOf;
    void setControlText(const QString&) override {}

    // The selected rows' texts in row order, one line each.
    QString selectedText() const {
        QString text;
        for (int row = 0; row < count(); ++row)
            if (item(row)->isSelected()) text += item(row)->text() + QLatin1Char('\n');
        return text;
    }
};

// Null when the window is gone or its widget is not a list box, so listBoxProc then answers every
// message with null.
ListBoxWidget* listOf(HWND hwnd) { return isLiveWindow(hwnd) ? dynamic_cast<ListBoxWidget*>(hwnd->widget.data()) : nullptr; }

// An index from a message, with LIT_END and its kin as negative numbers.
int indexOf(MPARAM mp) { return static_cast<SHORT>(SHORT1FROMMP(mp)); }

// Rejects the negative LIT_ codes as well as rows past the end.
bool validRow(const QListWidget* list, int row) { return row >= 0 && row < list->count(); }

}  // namespace

QWidget* createListBoxWidget(HWND hwnd, QWidget* parent) {
    auto* list = new ListBoxWidget(hwnd, parent);
    // Every row is one line of the font: Qt then lays out thousands of rows
    // without measuring each one.
    list->setUniformItemSizes(true);
    // LS_EXTENDEDSEL wins when both selection styles are set; with neither, one row at a time is
    // selectable.
    list->setSelectionMode((hwnd->style & LS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                           : (hwnd->style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                            : QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without LS_HORZSCROLL a long text is cut short with an ellipsis instead of scrolling
    // sideways.
    list->setHorizontalScrollBarPolicy((hwnd->style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setTextElideMode((hwnd->style & LS_HORZSCROLL) ? Qt::ElideNone : Qt::ElideRight);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::StrongFocus);
    // itemSelectionChanged also fires for selections made by LM_SELECTITEM and LM_DELETEALL, so
    // the owner hears LN_SELECT for those as well. hwnd() is null once the widget is detached, so
    // nothing is reported after that.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
        if (HWND h = list->hwnd()) notifyOwner(h, LN_SELECT);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list] {
        if (HWND h = list->hwnd()) notifyOwner(h, LN_ENTER);
    });
    return list;
}

// Example: rows 16 pels, frame 1 (2 in all), template height 100. Then rows = 98 / 16 = 6 and
// height = min(100, 98) = 98, so the top moves down by 2. A template shorter than one row plus
// frame keeps its own height.
QRect listBoxRect(QWidget* widget, ULONG style, const QRect& rect) {
    if (style & LS_NOADJUSTPOS) return rect;
    // A whole number of rows, the bottom edge kept where the template puts it.
    auto* list = static_cast<QListWidget*>(widget);
    const int row = std::max(1, list->fontMetrics().height());
    const int frame = 2 * list->frameWidth();
    const int rows = std::max(1, (rect.height() - frame) / row);
    const int height = std::min(rect.height(), rows * row + frame);
    return QRect(rect.left(), rect.bottom() + 1 - height, rect.width(), height);
}

MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListBoxWidget* list = listOf(hwnd);
    if (!list) return nullptr;
    switch (msg) {
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        // Tab, Enter and Esc belong to the dialog.
        if (vk == VK_TAB || vk == VK_BACKTAB || vk == VK_NEWLINE || vk == VK_ENTER || vk == VK_ESC)
            return passKeyToDialog(hwnd, mp1, mp2);
        // Ctrl+C, or Ctrl+Insert without Shift, counts as copy; Alt held means AltGr or Alt, not a
        // command.
        const bool copy = (fs & KC_CTRL) && !(fs & KC_ALT) && (SHORT1FROMMP(mp2) == 'c' || SHORT1FROMMP(mp2) == 'C' ||
                                                              (vk == VK_INSERT && !(fs & KC_SHIFT)));
        if (copy) {
            // The copy key is used up here: dropping the pending event keeps it from reaching the
            // widget.
            hwnd->controlState->pendingKey = nullptr;
            // Only the press copies; the release is also answered TRUE, so it reaches neither the
            // widget nor the dialog.
            if (!(fs & KC_KEYUP)) {
                const QString text = list->selectedText();
                if (!text.isEmpty()) WinSetClipboardText(text.toUtf8().constData());
            }
            return MRFROMLONG(TRUE);
        }
        return passKeyToWidget(hwnd, mp1, mp2);
    }
    case WM_SETFOCUS:
        // A nonzero low half of mp2 means the control gained the focus.
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS);
        return nullptr;
    case LM_QUERYITEMCOUNT:
        return MRFROMLONG(list->count());
    case LM_INSERTITEM: {
        const int at = indexOf(mp1);
        const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        // LIT_END appends; any other negative index, or one past the count, gives LIT_ERROR. An
        // index equal to the count appends too.
        if (at != LIT_END && (at < 0 || at > list->count())) return MRFROMLONG(LIT_ERROR);
        const int row = at == LIT_END ? list->count() : at;
        list->insertItem(row, QString::fromUtf8(text ? text : ""));
        return MRFROMLONG(row);
    }
    case LM_SETITEMTEXT: {
        const int row = indexOf(mp1);
        const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        if (!validRow(list, row)) return MRFROMLONG(FALSE);
        list->item(row)->setText(QString::fromUtf8(text ? text : ""));
        return MRFROMLONG(TRUE);
    }
    case LM_DELETEITEM: {
        const int row = indexOf(mp1);
        if (validRow(list, row)) delete list->takeItem(row);
        // Answers the number of rows left, whether or not the given row existed.
        return MRFROMLONG(list->count());
    }
    case LM_DELETEALL:
        // The rows that come next start at the top, not where the old ones
        // were scrolled to.
        list->clear();
        list->scrollToTop();
        list->horizontalScrollBar()->setValue(0);
        return MRFROMLONG(TRUE);
    case LM_QUERYITEMTEXTLENGTH: {
        const int row = indexOf(mp1);
        if (!validRow(list, row)) return MRFROMLONG(LIT_ERROR);
        // The length is in UTF-8 bytes, without the terminator, so a buffer of that size plus one
        // takes the whole text.
        return MRFROMLONG(list->item(row)->text().toUtf8().size());
    }
    case LM_QUERYITEMTEXT: {
        const int row = indexOf(mp1);
        // The high half of mp1 is the buffer size, counting the terminator.
        const int size = SHORT2FROMMP(mp1);
        char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
        if (!buffer || size <= 0) return MRFROMLONG(0);
        if (!validRow(list, row)) {
            *buffer = '\0';
            return MRFROMLONG(0);
        }
        const QByteArray text = list->item(row)->text().toUtf8();
        // Example: size 5 and the 6-byte text "hello!" copy 4 bytes, "hell", and answer 4.
        const int copied = std::min<int>(size - 1, static_cast<int>(text.size()));
        std::memcpy(buffer, text.constData(), static_cast<size_t>(copied));
        buffer[copied] = '\0';
        return MRFROMLONG(copied);
    }
    case LM_SELECTITEM: {
        const int row = indexOf(mp1);
        const bool select = SHORT1FROMMP(mp2) != 0;
        // LIT_NONE with a deselect request clears every selection.
        if (row == LIT_NONE && !select) {
            list->clearSelection();
            return MRFROMLONG(TRUE);
        }
        if (!validRow(list, row)) return MRFROMLONG(FALSE);
        if (select) {
            // A single-selection list keeps one selected item: the new one.
            if (list->selectionMode() == QAbstractItemView::SingleSelection) list->clearSelection();
            // Also makes the row current. In multiple-selection modes it is added to the rows
            // already selected.
            list->setCurrentRow(row, QItemSelectionModel::Select);
            list->scrollToItem(list->item(row));
        } else {
            list->item(row)->setSelected(false);
        }
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYSELECTION: {
        const int after = indexOf(mp1);
        // Continues from the row after the given one. Example: with rows 1 and 3 selected,
        // LIT_FIRST gives 1, then 1 gives 3, then 3 gives LIT_NONE.
        for (int row = after == LIT_FIRST ? 0 : after + 1; row >= 0 && row < list->count(); ++row)
            if (list->item(row)->isSelected()) return MRFROMLONG(row);
        return MRFROMLONG(LIT_NONE);
    }
    case LM_SETTOPINDEX: {
        const int row = indexOf(mp1);
        if (!validRow(list, row)) return MRFROMLONG(FALSE);
        list->scrollToItem(list->item(row), QAbstractItemView::PositionAtTop);
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYTOPINDEX: {
        // The item at the viewport's top-left corner is the top one; an empty list answers
        // LIT_NONE.
        const QListWidgetItem* top = list->itemAt(0, 0);
        return MRFROMLONG(top ? list->row(top) : LIT_NONE);
    }
    default:
        return nullptr;
    }
}
