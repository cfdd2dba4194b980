// The slider control: a horizontal shaft with an arm that rests on one of its
// increments, optional arrow buttons, a ribbon strip, tick marks and scale
// texts.
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/qt/dlg_internal.h"

namespace {

// A held arrow button steps once at the press, once more after the delay,
// and then at the rate of the keyboard's auto-repeat.
constexpr int REPEAT_DELAY_MS = 400;
constexpr int REPEAT_INTERVAL_MS = 60;

// The arm's position is an increment number, 0 up to increments_ - 1. All geometry is worked out
// again from the font and the widget size on each use; none of it is stored.
class SliderWidget : public ControlWidgetOf<QWidget> {
public:
    // At least one increment, so the clamp range and tickSizes_ are never empty.
    SliderWidget(HWND hwnd, QWidget* parent, ULONG style, int increments)
        : ControlWidgetOf(hwnd, parent), style_(style), increments_(std::max(1, increments)),
          tickSizes_(static_cast<size_t>(increments_), 0) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // After the first delay a held arrow button repeats at the usual
        // auto-repeat rate; start() with the delay changes the interval, so
        // the rate is set again at each step.
        QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
            // The first timeout comes after REPEAT_DELAY_MS; from then on the interval is
            // REPEAT_INTERVAL_MS.
            repeat_.setInterval(REPEAT_INTERVAL_MS);
            // pressedArrow_ is 0 after the release, so a timeout left over from before it does
            // nothing.
            if (pressedArrow_) stepArm(pressedArrow_);
        });
    }

    void setControlText(const QString&) override {}

    int position() const { return position_; }
    int increments() const { return increments_; }
    bool readOnly() const { return style_ & SLS_READONLY; }

    // Places the arm; SLN_CHANGE follows when it lands somewhere new.
    void setPosition(int position, bool notify) {
        // Example: with 5 increments, setPosition(9) puts the arm on 4 and setPosition(-2) puts it
        // on 0.
        position = std::clamp(position, 0, increments_ - 1);
        // An unchanged position causes no repaint and no notification.
        if (position == position_) return;
        position_ = position;
        update();
        if (notify) report(SLN_CHANGE);
    }
    // Moves the arm by steps to the right (negative: to the left).
    void stepArm(int direction) {
        // With SLS_HOMERIGHT, increment 0 is at the right end, so a step to the right lowers the
        // position.
        const int delta = (style_ & SLS_HOMERIGHT) ? -direction : direction;
        setPosition(position_ + delta, true);
    }
    // Home is position 0, which lies at the left or the right end depending on SLS_HOMERIGHT.
    void moveHome(bool home) { setPosition(home ? 0 : increments_ - 1, true); }

    bool setTickSize(int tick, int size) {
        // SMA_SETALLTICKS sizes every tick. A single tick out of range answers false, with no
        // repaint.
        if (tick == SMA_SETALLTICKS) {
            std::fill(tickSizes_.begin(), tickSizes_.end(), size);
        } else {
            if (tick < 0 || tick >= increments_) return false;
            tickSizes_[static_cast<size_t>(tick)] = size;
        }
        update();
        return true;
    }
    int tickSize(int tick) const { return tick >= 0 && tick < increments_ ? tickSizes_[static_cast<size_t>(tick)] : 0; }
    bool setScaleText(int tick, const QString& text) {
        if (tick < 0 || tick >= increments_) return false;
        // An empty text removes the entry, so scaleText answers empty for that tick afterwards.
        if (text.isEmpty()) scaleTexts_.erase(tick);
        else scaleTexts_[tick] = text;
        update();
        return true;
    }
    QString scaleText(int tick) const {
        const auto found = scaleTexts_.find(tick);
        return found == scaleTexts_.end() ? QString() : found->second;
    }

    // The arm's distance from the home end and the length of its travel, in
    // device pels.
    int pelPosition() const { return static_cast<int>(std::lround(std::abs(xOf(position_) - xOf(0)) * devicePixelRatioF())); }
    // Example: trackLeft 6, trackRight 106 and a pixel ratio of 2 give a range of 200 device pels.
    int pelRange() const { return static_cast<int>(std::lround(std::abs(xOf(increments_ - 1) - xOf(0)) * devicePixelRatioF())); }
    void setPelPosition(int pels) {
        // The inverse of pelPosition: device pels from the home end become logical pixels, and the
        // arm moves to the nearest increment, with SLN_CHANGE if it lands somewhere new.
        const double x = xOf(0) + ((style_ & SLS_HOMERIGHT) ? -pels : pels) / devicePixelRatioF();
        setPosition(positionAt(x), true);
    }

    // The point on the shaft's centre line under the given increment; a position out of range
    // still gives a point beyond the track.
    QPoint pointOf(int position) const { return QPoint(static_cast<int>(std::lround(xOf(position))), shaftCenter()); }
    // The pel of a tick mark nearest the shaft, in device pels from the top.
    QPoint tickBase(int tick) const { return tickRect(tick, 1).topLeft(); }
    QPoint arrowCenter(int direction) const { return arrowRect(direction).center(); }

protected:
    void paintEvent(QPaintEvent*) override;

    // The arrow buttons are tested before the shaft, so a press on a button never starts a drag.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || readOnly()) return;
        const QPointF at = event->position();
        for (int direction : {-1, 1}) {
            if (hasArrows() && arrowRect(direction).contains(at.toPoint())) {
                pressedArrow_ = direction;
                stepArm(direction);
                repeat_.start(REPEAT_DELAY_MS);
                update();
                return;
            }
        }
        // A press outside the shaft's ends (on the arrow strip beside the buttons, say) is
        // ignored.
        if (at.x() < shaftLeft() || at.x() > shaftRight()) return;
        dragging_ = true;
        dragStart_ = position_;
        // A press on the arm holds it where it was grasped; a press beside it
        // brings the arm to the pointer.
        dragOffset_ = armRect(position_).adjusted(-2, 0, 2, 0).contains(at.toPoint()) ? at.x() - xOf(position_) : 0.0;
        // trackTo reports only SLN_SLIDERTRACK; SLN_CHANGE waits for the release.
        trackTo(positionAt(at.x() - dragOffset_));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_) trackTo(positionAt(event->position().x() - dragOffset_));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // The release ends the arrow repeat, even when it happens away from the button.
        if (pressedArrow_) {
            pressedArrow_ = 0;
            repeat_.stop();
            update();
        }
        if (!dragging_) return;
        dragging_ = false;
        // A drag gives at most one SLN_CHANGE; one that ends back where it started reports none.
        if (position_ != dragStart_) report(SLN_CHANGE);
    }

private:
    void report(USHORT code) {
        if (HWND h = hwnd()) notifyOwner(h, code);
    }
    // While the arm is dragged it reports tracking only; the change comes at
    // the release.
    void trackTo(int position) {
        position = std::clamp(position, 0, increments_ - 1);
        if (position == position_) return;
        position_ = position;
        update();
        report(SLN_SLIDERTRACK);
    }

    // Geometry, in logical pixels, from the font.
    int armHeight() const { return std::clamp(static_cast<int>(std::lround(fontMetrics().height() * 1.15)), 8, std::max(8, height())); }
    // With an arm 15 high: width 10 and shaft thickness 5.
    int armWidth() const { return std::max(8, armHeight() * 2 / 3); }
    int shaftThickness() const { return std::max(4, armHeight() / 3); }
    bool hasArrows() const { return style_ & (SLS_BUTTONSLEFT | SLS_BUTTONSRIGHT); }
    int arrowSize() const { return armHeight(); }
    // Two square buttons plus a gap of 4 pels.
    int arrowsWidth() const { return hasArrows() ? 2 * arrowSize() + 4 : 0; }
    int shaftLeft() const { return (style_ & SLS_BUTTONSLEFT) ? arrowsWidth() : 0; }
    // The buttons sit on the right only for SLS_BUTTONSRIGHT without SLS_BUTTONSLEFT; with both
    // styles set they go on the left.
    int shaftRight() const { return width() - 1 - ((style_ & SLS_BUTTONSRIGHT) && !(style_ & SLS_BUTTONSLEFT) ? arrowsWidth() : 0); }
    int shaftCenter() const {
        // SLS_TOP puts the arm against the top edge and SLS_BOTTOM against the bottom; otherwise
        // it is centred.
        if (style_ & SLS_TOP) return armHeight() / 2 + 1;
        if (style_ & SLS_BOTTOM) return height() - 2 - armHeight() / 2;
        return height() / 2;
    }
    // The ticks and scale texts go above the arm unless SLS_TOP puts the arm at the top.
    bool scaleAbove() const { return !(style_ & SLS_TOP); }
    // The track is inset by half an arm and one pel, so an arm at either end stays inside the
    // shaft.
    double trackLeft() const { return shaftLeft() + armWidth() / 2.0 + 1; }
    double trackRight() const { return shaftRight() - armWidth() / 2.0 - 1; }
    // Example: track 6 to 106 with 5 increments puts position 2 at 6 + 100 × 0.5 = 56. A single
    // increment sits at the home end.
    double xOf(int position) const {
        const double fraction = increments_ > 1 ? static_cast<double>(position) / (increments_ - 1) : 0.0;
        const double along = (trackRight() - trackLeft()) * ((style_ & SLS_HOMERIGHT) ? 1.0 - fraction : fraction);
        return trackLeft() + along;
    }
    // The inverse of xOf, rounded to the nearest increment. Example: x 70 on the track above gives
    // 0.64 × 4 = 2.56, so increment 3. Points past either end clamp to the end increments.
    int positionAt(double x) const {
        const double span = trackRight() - trackLeft();
        if (span <= 0 || increments_ <= 1) return 0;
        double fraction = std::clamp((x - trackLeft()) / span, 0.0, 1.0);
        if (style_ & SLS_HOMERIGHT) fraction = 1.0 - fraction;
        return static_cast<int>(std::lround(fraction * (increments_ - 1)));
    }
    QRect armRect(int position) const {
        const int x = static_cast<int>(std::lround(xOf(position) - armWidth() / 2.0));
        return QRect(x, shaftCenter() - armHeight() / 2, armWidth(), armHeight());
    }
    // A tick mark of size pels in device pels: one pel wide, starting next to
    // the arm on the side of the scale.
    QRect tickRect(int tick, int size) const {
        // In device pels. Above the arm, a tick ends where the arm's top edge is; below it, the
        // tick starts one logical pel under the arm's bottom.
        const double ratio = devicePixelRatioF();
        const int armTop = shaftCenter() - armHeight() / 2;
        const int armBottom = armTop + armHeight();
        const int x = static_cast<int>(std::lround(xOf(tick) * ratio));
        const int top = scaleAbove() ? static_cast<int>(std::lround(armTop * ratio)) - size
                                     : static_cast<int>(std::lround((armBottom + 1) * ratio));
        return QRect(x, top, 1, size);
    }
    // direction < 0 is the button that points left.
    QRect arrowRect(int direction) const {
        // The two buttons touch: at the left edge for SLS_BUTTONSLEFT, otherwise in the last two
        // button widths at the right edge.
        const int left = (style_ & SLS_BUTTONSLEFT) ? 0 : width() - 2 * arrowSize();
        const int x = direction < 0 ? left : left + arrowSize();
        return QRect(x, shaftCenter() - arrowSize() / 2, arrowSize(), arrowSize());
    }

    void paintArrow(QPainter& painter, int direction) const;

    ULONG style_;
    int increments_;
    int position_ = 0;
    // One size per increment, 0 for no tick; scaleTexts_ holds only the ticks that have a text.
    std::vector<int> tickSizes_;
    std::map<int, QString> scaleTexts_;
    bool dragging_ = false;
    // dragStart_ is the position at the press, used to decide at the release whether SLN_CHANGE is
    // due.
    int dragStart_ = 0;
    // The pointer's distance from the arm's centre when the arm itself was grasped, 0 otherwise.
    double dragOffset_ = 0;
    // -1 or 1 while an arrow button is held, 0 when none is.
    int pressedArrow_ = 0;
    QTimer repeat_;
};

void SliderWidget::paintArrow(QPainter& painter, int direction) const {
    const QRect box = arrowRect(direction);
    const QBrush face = palette().brush(QPalette::Button);
    // The held button is drawn sunken, and its triangle moves one pel right and down.
    qDrawShadePanel(&painter, box, palette(), pressedArrow_ == direction, 1, &face);
    const double cx = box.center().x() + 0.5 + (pressedArrow_ == direction ? 1 : 0);
    const double cy = box.center().y() + 0.5 + (pressedArrow_ == direction ? 1 : 0);
    // The triangle's half-height is a fifth of the button's height, and it points toward its own
    // direction.
    const double half = box.height() / 5.0;
    const QPolygonF triangle = direction < 0
        ? QPolygonF({QPointF(cx - half, cy), QPointF(cx + half * 0.7, cy - half), QPointF(cx + half * 0.7, cy + half)})
        : QPolygonF({QPointF(cx + half, cy), QPointF(cx - half * 0.7, cy - half), QPointF(cx - half * 0.7, cy + half)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::Mid));
    painter.drawPolygon(triangle);
}

void SliderWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    const int centre = shaftCenter();
    const int thickness = shaftThickness();
    const QRect shaft(shaftLeft(), centre - thickness / 2, shaftRight() - shaftLeft() + 1, thickness);
    const QBrush base = colors.brush(QPalette::Base);
    qDrawShadePanel(&painter, shaft, colors, true, 1, &base);
    // The ribbon fills the shaft from the home end up to the arm's centre.
    if (style_ & SLS_RIBBONSTRIP) {
        const int armX = static_cast<int>(std::lround(xOf(position_)));
        const int homeX = (style_ & SLS_HOMERIGHT) ? shaft.right() - 1 : shaft.left() + 1;
        const QRect ribbon = QRect(QPoint(std::min(armX, homeX), shaft.top() + 1), QPoint(std::max(armX, homeX), shaft.bottom() - 1));
        painter.fillRect(ribbon, colors.color(QPalette::Highlight));
    }

    // Ticks grow away from the arm, drawn in device pels so that a tick of
    // size n covers exactly n of them.
    const double ratio = devicePixelRatioF();
    const int armTop = centre - armHeight() / 2;
    const int armBottom = armTop + armHeight();
    int longest = 0;
    painter.save();
    // Scaling by the inverse ratio makes the painter work in device pels, the same units tickRect
    // gives.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    for (int tick = 0; tick < increments_; ++tick) {
        const int size = tickSizes_[static_cast<size_t>(tick)];
        if (size <= 0) continue;
        // The longest tick, rounded up to whole logical pixels, pushes the scale texts clear of
        // every tick.
        longest = std::max(longest, static_cast<int>(std::ceil(size / ratio)));
        painter.fillRect(tickRect(tick, size), colors.color(QPalette::WindowText));
    }
    painter.restore();
    painter.setPen(colors.color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    for (const auto& [tick, text] : scaleTexts_) {
        const int textWidth = metrics.horizontalAdvance(text);
        int left = static_cast<int>(std::lround(xOf(tick) - textWidth / 2.0));
        // Keeps a text centred on its tick inside the widget, so a text at an end tick is shifted
        // inward, not cut off.
        left = std::clamp(left, 0, std::max(0, width() - textWidth));
        const int top = scaleAbove() ? armTop - 2 - longest - metrics.height() : armBottom + 2 + longest;
        painter.drawText(QRect(left, top, textWidth, metrics.height()), Qt::AlignCenter, text);
    }

    if (hasArrows()) {
        paintArrow(painter, -1);
        paintArrow(painter, 1);
    }

    // The arm: a raised button with a dark outline and a groove, so that it
    // stands out from the shaft.
    const QRect arm = armRect(position_);
    const QBrush face = colors.brush(QPalette::Button);
    painter.setPen(colors.color(QPalette::Shadow));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(arm.adjusted(0, 0, -1, -1));
    qDrawShadePanel(&painter, arm.adjusted(1, 1, -1, -1), colors, false, 1, &face);
    painter.setPen(colors.color(QPalette::Dark));
    painter.drawLine(arm.center().x(), arm.top() + 3, arm.center().x(), arm.bottom() - 3);
    // The focus frame depends on hasFocus(), which is why WM_SETFOCUS also asks for a repaint.
    if (hasFocus()) {
        painter.setPen(QPen(colors.color(QPalette::WindowText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(arm.adjusted(-2, -2, 1, 1));
    }
}

SliderWidget* sliderOf(HWND hwnd) { return isLiveWindow(hwnd) ? dynamic_cast<SliderWidget*>(hwnd->widget.data()) : nullptr; }

}  // namespace

// The increments come from scale 2 with SLS_PRIMARYSCALE2 and from scale 1 otherwise; a control
// without slider data gets one increment.
QWidget* createSliderWidget(HWND hwnd, QWidget* parent) {
    const SLDCDATA* data = hwnd->controlState->item->sliderData;
    int increments = 1;
    if (data) increments = (hwnd->style & SLS_PRIMARYSCALE2) ? data->usScale2Increments : data->usScale1Increments;
    return new SliderWidget(hwnd, parent, hwnd->style, increments);
}

MRESULT sliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    SliderWidget* slider = sliderOf(hwnd);
    if (!slider) return nullptr;
    switch (msg) {
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        // Only the arrow keys, Home and End move the arm; every other key goes to the dialog.
        if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_HOME && vk != VK_END) return passKeyToDialog(hwnd, mp1, mp2);
        // Releases, and keys on a read-only slider, are used up without moving the arm.
        if ((fs & KC_KEYUP) || slider->readOnly()) return MRFROMLONG(TRUE);
        if (vk == VK_LEFT || vk == VK_RIGHT) slider->stepArm(vk == VK_LEFT ? -1 : 1);
        else slider->moveHome(vk == VK_HOME);
        return MRFROMLONG(TRUE);
    }
    case WM_SETFOCUS:
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? SLN_SETFOCUS : SLN_KILLFOCUS);
        slider->update();
        return nullptr;
    case SLM_SETTICKSIZE:
        // The low half of mp1 is the tick, the high half its size in pels.
        return MRFROMLONG(slider->setTickSize(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)) ? TRUE : FALSE);
    case SLM_QUERYTICKSIZE:
        return MRFROMLONG(slider->tickSize(SHORT1FROMMP(mp1)));
    case SLM_SETSCALETEXT: {
        const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        return MRFROMLONG(slider->setScaleText(SHORT1FROMMP(mp1), QString::fromUtf8(text ? text : "")) ? TRUE : FALSE);
    }
    case SLM_QUERYSCALETEXT: {
        // The text is UTF-8. Example: buffer size 4 and text "Lower" copy "Low" and answer 3;
        // without a buffer the answer is the full length, 5.
        const std::string text = slider->scaleText(SHORT1FROMMP(mp1)).toStdString();
        const int size = SHORT2FROMMP(mp1);
        char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
        if (!buffer || size <= 0) return MRFROMLONG(text.size());
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::copy_n(text.data(), n, buffer);
        buffer[n] = '\0';
        return MRFROMLONG(n);
    }
    case SLM_SETSLIDERINFO:
        // Only the arm position can be set, either as an increment number or as pels from the home
        // end; either way it is clamped to the track.
        if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return MRFROMLONG(FALSE);
        if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE) slider->setPosition(static_cast<SHORT>(SHORT1FROMMP(mp2)), true);
        else slider->setPelPosition(static_cast<SHORT>(SHORT1FROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case SLM_QUERYSLIDERINFO:
        if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return nullptr;
        if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE) return MRFROMSHORT(slider->position());
        // The high word holds the travel length and the low word the arm's distance from home,
        // both in device pels.
        return MRFROMLONG((static_cast<ULONG>(slider->pelRange()) << 16) | static_cast<USHORT>(slider->pelPosition()));
    default:
        return nullptr;
    }
}

// These test helpers answer an empty point for a window that is not a live slider.
QPoint sliderArmCenter(HWND slider) {
    SliderWidget* widget = sliderOf(slider);
    return widget ? widget->pointOf(widget->position()) : QPoint();
}

QPoint sliderPositionPoint(HWND slider, LONG position) {
    SliderWidget* widget = sliderOf(slider);
    return widget ? widget->pointOf(static_cast<int>(position)) : QPoint();
}

QPoint sliderTickBase(HWND slider, LONG tick) {
    SliderWidget* widget = sliderOf(slider);
    return widget ? widget->tickBase(static_cast<int>(tick)) : QPoint();
}

QPoint sliderArrowCenter(HWND slider, int direction) {
    SliderWidget* widget = sliderOf(slider);
    return widget ? widget->arrowCenter(direction) : QPoint();
}
