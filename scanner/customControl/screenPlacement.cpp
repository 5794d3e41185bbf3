#include "customControl/screenPlacement.h"

#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <algorithm>

namespace screenPlacement {

namespace {

// One dimension: the start that keeps [start, start + length) inside
// [low, low + room); too long: at the far end (alignEnd) or at low.
int fitted(int start, int length, int low, int room, bool alignEnd)
{
    if (length > room)
        return alignEnd ? low + room - length : low;
    return std::clamp(start, low, low + room - length);
}

// What the platform's frame adds around the window (nothing before the window
// is created or when it has no frame).
QSize frameExtra(const QWidget* window)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return QSize(0, 0);
    return (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0));
}

// The least size a scroll area lays its content out at (as QLayout's own
// rule): the size hint in a dimension that may not shrink, the minimum hint
// otherwise, or the minimum the content was given.
QSize leastSize(const QWidget* content, int width)
{
    const QSizePolicy policy = content->sizePolicy();
    QSize least = content->minimumSizeHint();
    if (!(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag))
        least.setWidth(std::max(least.width(), content->sizeHint().width()));
    if (!(policy.verticalPolicy() & QSizePolicy::ShrinkFlag))
        least.setHeight(std::max(least.height(), content->sizeHint().height()));
    // A content whose height follows its width (word-wrapped text) is laid
    // out that high at the width it is given.
    if (content->hasHeightForWidth() && width > 0)
        least.setHeight(std::max(least.height(), content->heightForWidth(std::max(width, least.width()))));
    return least.expandedTo(content->minimumSize());
}

// A layout and the layouts inside it forget the sizes they have worked out
// (their widgets' own layouts are told by the widgets).
void forgetSizes(QLayoutItem* item)
{
    item->invalidate();
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            forgetSizes(layout->itemAt(i));
    }
}

// What the content of each scroll area of the window needs at least, at the
// width its view has, and that width.
QVector<QSize> contentNeeds(QWidget* window)
{
    QVector<QSize> needs;
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        if (QWidget* content = area->widget())
            needs << leastSize(content, area->viewport()->width()) << area->viewport()->size();
    }
    return needs;
}

// Gives a widget of the window a minimum size, the layouts around it told.
void setLeast(QWidget* widget, const QSize& least)
{
    if (widget->minimumSize() == least)
        return;
    widget->setMinimumSize(least);
    newSizeAsked(widget);
}

const char* const kGivingReserve = "givingWidthReserve";
const char* const kGivingFloor = "givingWidthFloor";
const char* const kGivingRank = "givingWidthRank";

// What gives width on a narrow screen (widgets and rows of the window), in
// the order it was given that.
QList<QObject*> givingParts(QWidget* window)
{
    QList<QObject*> giving;
    for (QObject* part : window->findChildren<QObject*>()) {
        if ((qobject_cast<QWidget*>(part) || qobject_cast<QBoxLayout*>(part)) && part->property(kGivingReserve).isValid())
            giving << part;
    }
    std::stable_sort(giving.begin(), giving.end(), [](const QObject* a, const QObject* b) {
        return a->property(kGivingRank).toLongLong() < b->property(kGivingRank).toLongLong();
    });
    return giving;
}

void markGiving(QObject* part, int reserve, int floor)
{
    static qlonglong given = 0;
    if (!part->property(kGivingRank).isValid())
        part->setProperty(kGivingRank, ++given);
    part->setProperty(kGivingReserve, reserve);
    part->setProperty(kGivingFloor, std::min(floor, reserve));
}

// The gaps of a row between its shown items.
int gaps(const QBoxLayout* row)
{
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (!item->isEmpty())
            ++shown;
    }
    return std::max(0, shown - 1);
}

// A row's spacing, the layouts around it told.
void setSpacing(QBoxLayout* row, int spacing)
{
    row->setSpacing(spacing);
    if (QWidget* around = row->parentWidget())
        newSizeAsked(around);
}

// A part back at its reserve.
void restoreGiving(QObject* part)
{
    const int reserve = part->property(kGivingReserve).toInt();
    if (auto* widget = qobject_cast<QWidget*>(part))
        setLeast(widget, QSize(reserve, widget->minimumHeight()));
    else if (auto* row = qobject_cast<QBoxLayout*>(part); row && row->spacing() != reserve)
        setSpacing(row, reserve);
}

// The part's width given, at most `width` more of it; returns what it gave.
int give(QObject* part, int width)
{
    const int floor = part->property(kGivingFloor).toInt();
    if (auto* widget = qobject_cast<QWidget*>(part)) {
        const int given = std::min(width, std::max(0, widget->minimumWidth() - floor));
        setLeast(widget, QSize(widget->minimumWidth() - given, widget->minimumHeight()));
        return given;
    }
    auto* row = static_cast<QBoxLayout*>(part);
    const int count = gaps(row);
    if (count == 0 || row->spacing() <= floor)
        return 0;
    const int each = std::min(row->spacing() - floor, (width + count - 1) / count);
    setSpacing(row, row->spacing() - each);
    return each * count;
}

// The width a group box needs for its title as its look places it: the
// title's inset from the near edge kept on the far side too (a centred
// title: the margin of a plain frame on each side, and the room for an
// offset that moves it aside). Probed at two widths,
// so the answer holds whatever width the box has now.
int titleWidth(const QGroupBox* box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const int text = option.fontMetrics.horizontalAdvance(box->title());
    const auto labelAt = [&](int width) {
        option.rect = QRect(0, 0, width, box->height());
        return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    };
    const int probe = text + 200;
    const QRect narrow = labelAt(probe);
    const QRect wide = labelAt(probe + 100);
    const int title = std::max(text, narrow.width());
    if (narrow.left() == wide.left()) // held at the left edge
        return title + 2 * std::max(0, narrow.left());
    if (wide.left() - narrow.left() >= 100) // held at the right edge
        return title + 2 * std::max(0, probe - 1 - narrow.right());
    // Centred, perhaps moved aside by an offset of the look.
    constexpr int centredMargin = 8;
    const int aside = std::abs(narrow.left() - (probe - narrow.width()) / 2);
    return title + 2 * (centredMargin + aside);
}

// Every titled group box of the window at least as wide as its title needs
// (a title placed with an offset by a look is not counted by the box's own
// minimum hint), and never less than the minimum its form gave it.
void keepGroupTitlesWhole(QWidget* window)
{
    static const char* const formMinimum = "formMinimumWidth";
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        QVariant own = box->property(formMinimum);
        if (!own.isValid()) {
            own = box->minimumWidth();
            box->setProperty(formMinimum, own);
        }
        // A minimum given replaces the box's own hint (its contents' needs):
        // only a title wider than that hint gives one.
        const int title = box->title().isEmpty() ? 0 : titleWidth(box);
        const int least = title > box->minimumSizeHint().width() ? std::max(own.toInt(), title) : own.toInt();
        setLeast(box, QSize(least, box->minimumHeight()));
    }
}

// The designed size of a window fixed by fixSize().
const char* const kDesignedSize = "fixedDesignedSize";
// The window has its ShowWatcher.
const char* const kWatched = "keptOnScreenWhenShown";

// A fixed-size window's size in the area: the designed one, bounded by the
// area, never below what its layout needs at that width.
void fitFixedSize(QWidget* window, const QRect& area)
{
    const QSize designed = window->property(kDesignedSize).toSize();
    if (!designed.isValid())
        return;
    QSize size = designed;
    if (!area.isEmpty()) {
        size = designed.boundedTo(area.size() - frameExtra(window));
        window->ensurePolished();
        if (QLayout* layout = window->layout()) {
            layout->activate();
            size = size.expandedTo(layout->totalMinimumSize());
            if (layout->hasHeightForWidth())
                size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
        }
    }
    if (window->minimumSize() != size || window->maximumSize() != size)
        window->setFixedSize(size);
}

class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QWidget* window)
        : QObject(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show comes after the layout has sized the window and before the
        // window is mapped.
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            fitFixedSize(window, availableArea(window));
            keepOnScreen(window);
        }
        return false;
    }
};

// Applies scrollOnlyWhenNeeded again whenever a scroll area's content asks
// for another size (a text or a look changed) or its view changes width (a
// wrapped text's height follows it), once per turn of the event loop, and
// keeps the window on the screen.
class ContentWatcher : public QObject
{
public:
    ContentWatcher(QWidget* window, const QRect& available, Qt::Orientations whole)
        : QObject(window)
        , m_window(window)
        , m_available(available)
        , m_whole(whole)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A hidden window is laid out when it is shown.
        if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) && !m_pending &&
            m_window->isVisible()) {
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Nothing to do again when no content asks for another
                    // size (the fit's own moves come back as events too).
                    const QVector<QSize> needs = contentNeeds(m_window);
                    if (needs != m_needs) {
                        scrollOnlyWhenNeeded(m_window, m_available, m_whole);
                        m_needs = needs;
                    }
                    keepOnScreen(m_window, m_available);
                    m_pending = false;
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
    QRect m_available;
    Qt::Orientations m_whole;
    QVector<QSize> m_needs;
    bool m_pending = false;
};

} // namespace

QRect placed(const QRect& asked, const QSize& minimum, const QRect& available)
{
    if (available.isEmpty())
        return asked;
    const int width = std::max(std::min(asked.width(), available.width()), minimum.width());
    const int height = std::max(std::min(asked.height(), available.height()), minimum.height());
    const int x = fitted(asked.x(), width, available.x(), available.width(), true);
    const int y = fitted(asked.y(), height, available.y(), available.height(), false);
    return QRect(x, y, width, height);
}

QPoint centred(const QSize& window, const QRect& available)
{
    return available.topLeft()
           + QPoint((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
}

QRect desktopArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRect(QPoint(), screen->virtualSize()) : QRect();
}

QRect availableArea(const QWidget* window)
{
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize settledSize(QWidget* window)
{
    window->ensurePolished();
    keepGroupTitlesWhole(window);
    // A child's layout tells its parent's of a change only through a posted
    // request: the innermost ones first, or the window keeps a minimum of before.
    const QList<QWidget*> inside = window->findChildren<QWidget*>();
    for (auto it = inside.crbegin(); it != inside.crend(); ++it) {
        if (QLayout* layout = (*it)->layout())
            layout->activate();
    }
    if (QLayout* layout = window->layout())
        layout->activate();
    // The layout has set the window's minimum (unless the window has one of its own).
    return window->size().expandedTo(window->minimumSize());
}

void newSizeAsked(QWidget* widget)
{
    for (QWidget* around = widget; around; around = around->parentWidget()) {
        // Its item in the layout around it asks it anew, and that layout,
        // with the layouts inside it, is laid out anew.
        around->updateGeometry();
        if (QLayout* layout = around->layout())
            forgetSizes(layout);
        if (around->isWindow())
            break;
    }
}

void keepOnScreen(QWidget* window, const QRect& available)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect area = available.isEmpty() ? availableArea(window) : available;
    const QSize frame = frameExtra(window);
    const QSize size = settledSize(window);
    const QRect geometry = placed(QRect(window->pos(), size + frame), window->minimumSize() + frame, area);
    if (geometry.size() - frame != window->size())
        window->resize(geometry.size() - frame);
    if (geometry.topLeft() != window->pos())
        window->move(geometry.topLeft());
}

void centre(QWidget* window, const QRect& available)
{
    const QRect area = available.isEmpty() ? availableArea(window) : available;
    const QSize frame = frameExtra(window);
    // The minimum the layout gives once settled (the one of before may be larger).
    const QSize settled = settledSize(window) + frame;
    const QSize minimum = window->minimumSize() + frame;
    // The size the area allows first, then the centre for that size.
    const QSize size = placed(QRect(area.topLeft(), settled), minimum, area).size();
    const QRect geometry = placed(QRect(centred(size, area), size), minimum, area);
    window->resize(geometry.size() - frame);
    window->move(geometry.topLeft());
}

void watch(QWidget* window)
{
    if (window->property(kWatched).toBool())
        return;
    window->setProperty(kWatched, true);
    window->installEventFilter(new ShowWatcher(window));
}

void fixSize(QWidget* window, const QSize& designed)
{
    window->setProperty(kDesignedSize, designed);
    fitFixedSize(window, availableArea(window));
    watch(window);
}

void setGivingWidth(QWidget* widget, int reserve, int floor)
{
    markGiving(widget, reserve, floor);
    setLeast(widget, QSize(reserve, widget->minimumHeight()));
}

void setGivingSpacing(QBoxLayout* row, int floor)
{
    if (!row->property(kGivingReserve).isValid())
        markGiving(row, row->spacing(), floor);
}

void keepScrollingOnlyWhenNeeded(QWidget* window, const QRect& available, Qt::Orientations whole)
{
    scrollOnlyWhenNeeded(window, available, whole);
    auto* watcher = new ContentWatcher(window, available, whole);
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        area->viewport()->installEventFilter(watcher);
        if (QWidget* content = area->widget())
            content->installEventFilter(watcher);
    }
}

void seeThroughScrollAreas(QWidget* window)
{
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        area->viewport()->setAutoFillBackground(false);
        if (QWidget* content = area->widget())
            content->setAutoFillBackground(false);
    }
}

Qt::Orientations scrollOnlyWhenNeeded(QWidget* window, const QRect& available, Qt::Orientations whole)
{
    const QList<QScrollArea*> areas = window->findChildren<QScrollArea*>();
    // Their contents measured with their style sheets' fonts and margins,
    // also on pages not shown yet.
    for (QScrollArea* area : areas) {
        if (QWidget* content = area->widget()) {
            for (QWidget* inside : content->findChildren<QWidget*>())
                inside->ensurePolished();
            if (QLayout* layout = content->layout())
                layout->activate();
        }
    }
    // Each scroll area at least as large as its whole content in the
    // dimensions given (a scroll bar's room added when the other one scrolls).
    const auto keepWhole = [&areas](bool width, bool height) {
        for (QScrollArea* area : areas) {
            QWidget* content = area->widget();
            if (!content)
                continue;
            const QSize least = leastSize(content, area->viewport()->width());
            const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
            const int frame = 2 * area->frameWidth();
            setLeast(area, QSize(width ? least.width() + frame + (height ? 0 : bar) : 0,
                                 height ? least.height() + frame + (width ? 0 : bar) : 0));
        }
    };
    const bool wholeWidth = whole & Qt::Horizontal;
    const bool wholeHeight = whole & Qt::Vertical;
    // What the window would need, asked of its layouts without laying them
    // out: a minimum larger than the area would make the window that large,
    // for a moment, before it is taken back.
    const QList<QObject*> giving = givingParts(window);
    for (QObject* part : giving)
        restoreGiving(part);
    keepWhole(wholeWidth, wholeHeight);
    window->ensurePolished();
    const QLayout* top = window->layout();
    // A layout of the default constraint gives its window its minimum when
    // laid out: the one the window holds now is that of before the parts gave
    // way (or of other captions) and not a bound of its own.
    const bool ownMinimum = !top || top->sizeConstraint() != QLayout::SetDefaultConstraint;
    const auto neededNow = [window, top, ownMinimum] {
        keepGroupTitlesWhole(window);
        if (!top)
            return window->minimumSize();
        return ownMinimum ? top->totalMinimumSize().expandedTo(window->minimumSize()) : top->totalMinimumSize();
    };
    QSize needed = neededNow();
    // The parts of giving width give what the window is too wide by, in
    // turn (a box's title or another widget of its column may keep it wide:
    // asked again).
    const auto giveWay = [&] {
        for (int pass = 0; pass < 3 && !available.isEmpty() && needed.width() > available.width(); ++pass) {
            const int excess = needed.width() - available.width();
            int left = excess;
            for (QObject* part : giving) {
                if (left > 0)
                    left -= give(part, left);
            }
            if (left == excess)
                break;
            needed = neededNow();
        }
    };
    giveWay();
    bool wide = wholeWidth && (available.isEmpty() || needed.width() <= available.width());
    const bool high = wholeHeight && (available.isEmpty() || needed.height() <= available.height());
    if (wide != wholeWidth || high != wholeHeight) {
        keepWhole(wide, high);
        // A content that scrolls up and down wants its scroll bar's room beside it.
        needed = neededNow();
        giveWay();
        if (wide && !available.isEmpty() && needed.width() > available.width()) {
            wide = false;
            keepWhole(wide, high);
        }
    }
    const Qt::Orientations kept = (wide ? Qt::Horizontal : Qt::Orientations()) | (high ? Qt::Vertical : Qt::Orientations());
    settledSize(window); // polished, its layout's minimum taken
    if (available.isEmpty() || (wide == wholeWidth && high == wholeHeight))
        return kept;
    // A window larger than the area goes back within it.
    window->resize(std::max(window->minimumWidth(), std::min(window->width(), available.width())),
                   std::max(window->minimumHeight(), std::min(window->height(), available.height())));
    return kept;
}

} // namespace screenPlacement
