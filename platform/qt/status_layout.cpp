// How the parts of a status line share it: plain arithmetic, apart from the
// widgets that show the result.
#include <algorithm>
#include <cstdint>

#include "platform/pmstatus.h"

std::vector<STATUSPLACE> StatusLayoutParts(LONG width, LONG gap, const std::vector<std::vector<LONG>>& formWidths) {
    const size_t count = formWidths.size();
    std::vector<STATUSPLACE> places(count, STATUSPLACE{0, 0, 0});
    if (count == 0) return places;
    const int64_t line = std::max<LONG>(width, 0), between = std::max<LONG>(gap, 0);
    const auto widthOf = [&](size_t part, ULONG form) {
        return formWidths[part].empty() ? int64_t{0} : int64_t{std::max<LONG>(formWidths[part][form], 0)};
    };
    std::vector<int64_t> need(count);
    for (size_t i = 0; i < count; ++i) need[i] = widthOf(i, 0);
    const auto excess = [&] {
        int64_t total = between * static_cast<int64_t>(count - 1);
        for (const int64_t n : need) total += n;
        return total - line;
    };
    const auto lastForm = [&](size_t part) {
        return formWidths[part].empty() ? ULONG{0} : static_cast<ULONG>(formWidths[part].size() - 1);
    };
    // Shorter forms, from the last part back.
    size_t gaveWay = count;
    while (gaveWay > 0 && excess() > 0) {
        const size_t i = --gaveWay;
        while (excess() > 0 && places[i].form < lastForm(i)) need[i] = widthOf(i, ++places[i].form);
    }
    // A part that gave way may have left room the parts after it can use
    // again, in their order.
    for (size_t i = gaveWay + 1; i < count && excess() <= 0; ++i)
        for (ULONG form = 0; form < places[i].form; ++form)
            if (excess() - need[i] + widthOf(i, form) <= 0) {
                places[i].form = form;
                need[i] = widthOf(i, form);
                break;
            }
    // Texts cut short, from the last part back.
    for (size_t i = count; i-- > 0 && excess() > 0;) need[i] = std::max<int64_t>(0, need[i] - excess());
    int64_t x = 0;
    for (size_t i = 0; i < count; ++i) {
        const int64_t at = std::min(x, line);
        const int64_t cx = i + 1 == count ? line - at : std::min(need[i], line - at);
        places[i].x = static_cast<LONG>(at);
        places[i].cx = static_cast<LONG>(cx);
        x = at + cx + between;
    }
    return places;
}
