// The main window as the program draws it (the program's application font,
// installed through the program's own helper) lies within the screen in every
// language, skin and look, before, during and after a scan, its wrapped
// buttons (the scan button among them) as high as their lines and the scale's
// number whole, as laid out and in every picture drawn; short tool tips
// stay on one line; no text box scrolls inside the scrolling state panel;
// its columns keep their widths, and the window stays on
// the screen, in every geometry it takes through a scan's start and end. Run
// on the offscreen platform's 800 x 600 screen, and under virtual X servers
// of 1280 x 1024 at QT_SCALE_FACTOR=2 (a 640 x 512 screen) and of 800 x 600
// with QT_FONT_DPI=144.

#include "app/appFont.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "customControl/elidedLabel.h"
#include "customControl/wrappingButton.h"
#include "mainwindow/mainwindow.h"
#include "protocol/protocolclient.h"
#include "scanwindowfixture.h"
#include "buttonroom.h"
#include "lookrows.h"
#include "shippedconfig.h"
#include "jivmfpresult.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QSettings>
#include <QDir>
#include <QToolTip>
#include <QtTest>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>

namespace {

using scanwindowtest::kNetDevice;

QMessageBox::StandardButton answerDefault(const modalPrompt::Request& r)
{
    return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// What keeps the window from lying within the screen's available area.
QStringList offScreen(QWidget* w)
{
    QStringList faults;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!area.contains(w->frameGeometry()))
        faults << QStringLiteral("window at %1,%2 %3x%4 on %5x%6")
                      .arg(w->x())
                      .arg(w->y())
                      .arg(w->frameGeometry().width())
                      .arg(w->frameGeometry().height())
                      .arg(area.width())
                      .arg(area.height());
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (least.width() > area.width() || least.height() > area.height())
        faults << QStringLiteral("least size %1x%2").arg(least.width()).arg(least.height());
    return faults;
}

// Scroll areas that scroll sideways: the window fits these screens with each
// of them whole in width once its parts have given way.
QStringList scrolledSideways(QWidget* w)
{
    QStringList faults;
    for (QScrollArea* area : w->findChildren<QScrollArea*>()) {
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("%1 scrolls sideways (%2 px for %3)")
                          .arg(area->objectName())
                          .arg(area->viewport()->width())
                          .arg(area->widget()->minimumSizeHint().width());
    }
    return faults;
}

// Attribute rows the table hides while its view has room for each of them
// on a line of text (empty: none). A short view shares its height among
// the rows before it scrolls them.
QString attributeRowsHidden(QWidget* w)
{
    auto* table = w->findChild<QTableView*>(QStringLiteral("tableViewImages"));
    QAbstractItemModel* model = table ? table->model() : nullptr;
    if (!model || !table->isVisible())
        return QString();
    const int view = table->viewport()->height();
    if (view < model->rowCount() * (table->fontMetrics().lineSpacing() + 2))
        return QString();
    QStringList hidden;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int top = table->rowViewportPosition(row);
        if (top < 0 || top + table->rowHeight(row) > view)
            hidden << model->index(row, 0).data().toString();
    }
    if (hidden.isEmpty())
        return QString();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << QStringLiteral("%1+%2").arg(table->rowViewportPosition(row)).arg(table->rowHeight(row));
    return QStringLiteral("attribute rows %1 not whole in a view of %2 px (rows at %3)")
        .arg(hidden.join(QStringLiteral(", ")))
        .arg(view)
        .arg(rows.join(QLatin1Char(' ')) + QStringLiteral(", line %1").arg(table->fontMetrics().lineSpacing()));
}

// A text box or list that scrolls inside a scroll area: the area around it
// scrolls the whole of it instead.
QStringList nestedScrollBars(QWidget* w)
{
    QStringList faults;
    for (QScrollArea* area : w->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget())
            continue;
        for (QAbstractScrollArea* inner : area->widget()->findChildren<QAbstractScrollArea*>()) {
            if (!inner->isVisible())
                continue;
            for (QScrollBar* bar : {inner->verticalScrollBar(), inner->horizontalScrollBar()}) {
                if (bar->isVisible())
                    faults << QStringLiteral("%1 scrolls in %2 (%3 of %4 px)")
                                  .arg(inner->objectName(), area->objectName())
                                  .arg(bar->pageStep())
                                  .arg(bar->maximum() + bar->pageStep());
            }
        }
    }
    return faults;
}

// What a wrapping button or the scale read-out cuts at the size it has now:
// a button lower than its lines, the scale without its whole number (empty:
// nothing is cut).
QString cutCaption(QWidget* widget)
{
    if (auto* button = qobject_cast<wrappingButton*>(widget))
        return cutButtonLines(button);
    if (auto* scale = qobject_cast<elidedLabel*>(widget)) {
        const QStringList shown = scale->shownLines();
        const QString number = QRegularExpression(QStringLiteral("[0-9.]+%$")).match(scale->text()).captured();
        if (!number.isEmpty() && (shown.isEmpty() || !shown.last().endsWith(number)))
            return QStringLiteral("scale \"%1\" for %2").arg(shown.join(QLatin1Char('/')), number);
        // Its caption whole, or cut after a whole word: no line ends between
        // two letters of the text.
        const QString text = scale->text();
        int from = 0;
        for (QString line : shown) {
            if (line.endsWith(QChar(0x2026)))
                line.chop(1);
            line = line.trimmed();
            const int at = text.indexOf(line, from);
            const int end = at + int(line.size());
            if (at < 0 || (!line.isEmpty() && end < text.size() && line.back().isLetterOrNumber() &&
                           text.at(end).isLetterOrNumber()))
                return QStringLiteral("scale \"%1\" cuts a word of \"%2\"").arg(shown.join(QLatin1Char('/')), text);
            from = std::max(from, end);
        }
    }
    return QString();
}

// The wrapping buttons and the scale read-out of the window.
QList<QWidget*> captioned(QWidget* w)
{
    QList<QWidget*> widgets;
    for (wrappingButton* button : w->findChildren<wrappingButton*>())
        widgets << button;
    widgets << w->findChild<elidedLabel*>(QStringLiteral("labelScaling"));
    return widgets;
}

// Captions the window cuts as it is laid out now.
QStringList cutCaptions(QWidget* w)
{
    QStringList faults;
    for (QWidget* widget : captioned(w)) {
        if (widget->isVisible())
            faults << cutCaption(widget);
    }
    faults.removeAll(QString());
    return faults;
}

// A wrapping button on more lines than one in a row that has room for the
// wish of each of its items.
QStringList wrapsWithRoom(QWidget* w)
{
    QStringList faults;
    for (wrappingButton* button : w->findChildren<wrappingButton*>()) {
        if (!button->isVisible() || button->shownLines().size() < 2)
            continue;
        for (QBoxLayout* row : button->parentWidget()->findChildren<QBoxLayout*>()) {
            if (row->indexOf(button) < 0 || row->direction() != QBoxLayout::LeftToRight)
                continue;
            if (row->sizeHint().width() <= row->geometry().width())
                faults << QStringLiteral("%1 \"%2\" %3 px for %4 in a row of %5 wishing %6")
                              .arg(button->objectName(), button->shownLines().join(QLatin1Char('/')))
                              .arg(button->width())
                              .arg(button->sizeHint().width())
                              .arg(row->geometry().width())
                              .arg(row->sizeHint().width());
        }
    }
    return faults;
}

// Every picture of a caption that the window draws: the text it drew last
// per widget, and whether that last picture was cut (a caption is laid out
// anew one widget level per turn of the event loop: a picture drawn halfway
// is drawn again once the layout is done).
class PaintedCaptions : public QObject
{
public:
    explicit PaintedCaptions(QWidget* w)
        : m_window(w)
        , m_start(w->findChild<QPushButton*>(QStringLiteral("btnScan")))
    {
        for (QWidget* widget : captioned(w))
            widget->installEventFilter(this);
    }

    // What keeps the window from showing whole within the screen, once it
    // has been drawn with the scan button's caption as it stands and its
    // layout has settled (bounded: a caption that stays cut is a fault).
    QStringList faultsOnceDrawn()
    {
        // A re-fit after the first show goes through the window system.
        (void)QTest::qWaitFor(
            [this] {
                return offScreen(m_window).isEmpty() && scrolledSideways(m_window).isEmpty() &&
                       nestedScrollBars(m_window).isEmpty() && attributeRowsHidden(m_window).isEmpty();
            },
            5000);
        QStringList faults;
        if (!QTest::qWaitFor([this] { return m_drawn.value(m_start) == m_start->text(); }, 10000))
            faults << QStringLiteral("never drawn with \"%1\"").arg(m_start->text());
        (void)QTest::qWaitFor([this] { return cutCaptions(m_window).isEmpty() && m_lastCut.isEmpty(); }, 3000);
        faults << offScreen(m_window) << cutCaptions(m_window) << m_lastCut.values() << scrolledSideways(m_window)
               << wrapsWithRoom(m_window) << nestedScrollBars(m_window) << attributeRowsHidden(m_window);
        faults.removeDuplicates();
        faults.removeAll(QString());
        return faults;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            const QString cut = cutCaption(widget);
            if (cut.isEmpty())
                m_lastCut.remove(widget);
            else
                m_lastCut.insert(widget, QStringLiteral("drawn %1").arg(cut));
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                m_drawn.insert(widget, button->text());
        }
        return false;
    }

private:
    QWidget* m_window;
    QPushButton* m_start;
    QHash<const QWidget*, QString> m_drawn;
    QHash<const QWidget*, QString> m_lastCut;
};

// The window's columns (tool column, preview, file list, scan and device
// column).
const char* const kColumns[] = {"wiBtn", "gbShowPic", "groupBox_7", "groupBox_6"};

// A column's width may differ by this much for a moment: the giving of
// room on a narrow screen is worked out again when a state text changes,
// and on a busy machine a step of it may be drawn (a few pixels of a row's
// spacing); a caption that widens its column moves it by far more.
constexpr int kColumnSlack = 4;

// Every geometry the window and its columns take from the moment it is
// armed: the window outside the screen's available area, or a column of
// another width than when armed (beyond kColumnSlack), is a fault (a scan's
// start and end must not move the layout, not even for a moment).
class GeometrySampler : public QObject
{
public:
    explicit GeometrySampler(QWidget* w)
        : m_window(w)
    {
        w->installEventFilter(this);
        for (const char* name : kColumns) {
            if (QWidget* column = w->findChild<QWidget*>(QLatin1String(name)))
                column->installEventFilter(this);
        }
    }

    void arm(const QString& when)
    {
        m_when = when;
        m_widths.clear();
        for (const char* name : kColumns) {
            if (QWidget* column = m_window->findChild<QWidget*>(QLatin1String(name)))
                m_widths.insert(column, column->width());
        }
    }

    int samples() const { return m_samples; }
    QStringList faults() const { return m_faults; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_when.isEmpty() || (event->type() != QEvent::Resize && event->type() != QEvent::Move))
            return false;
        ++m_samples;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_window) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect at = m_window->geometry();
            if (!area.contains(at))
                note(QStringLiteral("%1: window at %2,%3 %4x%5 on %6x%7")
                         .arg(m_when)
                         .arg(at.x())
                         .arg(at.y())
                         .arg(at.width())
                         .arg(at.height())
                         .arg(area.width())
                         .arg(area.height()));
        } else if (m_widths.contains(widget) && std::abs(widget->width() - m_widths.value(widget)) > kColumnSlack) {
            const auto* scan = m_window->findChild<QAbstractButton*>(QStringLiteral("btnScan"));
            const auto* row = m_window->findChild<QBoxLayout*>(QStringLiteral("horizontalLayout_7"));
            note(QStringLiteral("%1: %2 %3 px wide, %4 before (Scan \"%5\", window %6 px, row spacing %7, wiBtn %8)")
                     .arg(m_when, widget->objectName())
                     .arg(widget->width())
                     .arg(m_widths.value(widget))
                     .arg(scan ? scan->text() : QString())
                     .arg(m_window->width())
                     .arg(row ? row->spacing() : -1)
                     .arg(m_window->findChild<QWidget*>(QStringLiteral("wiBtn"))->width()));
        }
        return false;
    }

private:
    void note(const QString& fault)
    {
        if (!m_faults.contains(fault))
            m_faults << fault;
    }

    QWidget* m_window;
    QString m_when;
    QHash<const QWidget*, int> m_widths;
    QStringList m_faults;
    int m_samples = 0;
};

// What keeps the attribute table from reserving for its values the room of
// a file name in its own font (empty: nothing). A count of the face's
// average characters is not that room: the bundled CJK face's average
// character is about twice a Latin or Cyrillic letter, and that count would
// take the room of two names from the other columns.
QString valuesReserveFault(QWidget* w)
{
    auto* table = w->findChild<QTableView*>(QStringLiteral("tableViewImages"));
    QAbstractItemModel* model = table ? table->model() : nullptr;
    if (!model || model->rowCount() == 0)
        return QStringLiteral("no attribute table");
    const int reserve = table->property("givingWidthReserve").toInt();
    // The labels' column: as wide as its widest label, the grid line's pixel included.
    QStyleOptionViewItem option;
    option.font = table->font();
    int labels = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        labels = std::max(labels, table->itemDelegate(index)->sizeHint(option, index).width());
    }
    labels += table->showGrid() ? 1 : 0;
    const QFontMetrics metrics = table->fontMetrics();
    const int name = metrics.horizontalAdvance(QStringLiteral("scan_0001_01.jpg"));
    const int bar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const int values = reserve - labels - bar - 2 * table->frameWidth();
    if (values >= name && values <= std::max(90, name) + metrics.averageCharWidth())
        return QString();
    return QStringLiteral("%1 px for the values, a file name takes %2 px (average character %3 px, font %4)")
        .arg(values)
        .arg(name)
        .arg(metrics.averageCharWidth())
        .arg(table->font().family());
}

// The lines the output folder's field shows: those it says it draws, else
// those its document is laid out on.
QStringList pathLinesShown(const QTextEdit* field)
{
    const QVariant drawn = field->property("shownLines");
    if (drawn.isValid())
        return drawn.toStringList();
    QStringList lines;
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    }
    return lines;
}

// What keeps the output folder's field from showing its path whole-named:
// a line that ends inside a name, a line wider or more lines higher than the
// field, a scroll bar, a path shown otherwise than as written (its start may
// be cut to "…"), the whole path missing from the tool tip.
QStringList pathFieldFaults(const QTextEdit* field, const QString& path)
{
    QStringList faults;
    const QStringList lines = pathLinesShown(field);
    const QFontMetrics metrics = field->fontMetrics();
    const QRect room = field->viewport()->rect();
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).endsWith(QLatin1Char('/')) && !lines.at(i).endsWith(QLatin1Char('\\')))
            faults << QStringLiteral("line \"%1\" ends inside a name").arg(lines.at(i));
    }
    for (const QString& line : lines) {
        if (metrics.horizontalAdvance(line) > room.width())
            faults << QStringLiteral("line \"%1\" %2 px in %3").arg(line).arg(metrics.horizontalAdvance(line)).arg(room.width());
    }
    if (lines.size() > 1 && (lines.size() - 1) * metrics.lineSpacing() + metrics.height() > room.height())
        faults << QStringLiteral("%1 lines in %2 px").arg(lines.size()).arg(room.height());
    // As high as the path's lines: no empty line below a short path.
    const int margin = int(std::ceil(field->document()->documentMargin()));
    const int fits = 1 + std::max(0, room.height() - 2 * margin - metrics.height()) / metrics.lineSpacing();
    if (fits > lines.size())
        faults << QStringLiteral("room for %1 lines, the path takes %2").arg(fits).arg(lines.size());
    for (const QScrollBar* bar : {field->verticalScrollBar(), field->horizontalScrollBar()}) {
        if (bar->isVisible())
            faults << QStringLiteral("a scroll bar (%1 of %2)").arg(bar->pageStep()).arg(bar->maximum() + bar->pageStep());
    }
    const QString joined = lines.join(QString());
    if (joined != path && !(joined.startsWith(QChar(0x2026)) && path.endsWith(joined.mid(1))))
        faults << QStringLiteral("shows \"%1\"").arg(lines.join(QLatin1Char('|')));
    QTextDocument tip;
    tip.setHtml(field->toolTip());
    if ((Qt::mightBeRichText(field->toolTip()) ? tip.toPlainText() : field->toolTip()) != path)
        faults << QStringLiteral("tool tip \"%1\"").arg(field->toolTip());
    return faults;
}

// The main window as start-up leaves it when no device was chosen (null
// when it cannot be set up), its heartbeat's start timer stopped.
MainWindow* withoutDeviceChosen()
{
    auto* w = new MainWindow;
    if (!w->init(QString())) {
        delete w;
        return nullptr;
    }
    if (QTimer* t = MainWindowProbe::tcpHeartInitTimer(*w))
        t->stop();
    return w;
}

// The state panel's rows, top to bottom.
const char* const kStateRows[] = {"tePageSizePlaten", "lineWorkStatus", "lineErrorStatus", "lineCartridgesStatus",
                                  "teTrayStatus", "laVer"};

// The row's language, skin and look, for the next window.
void useRowLook()
{
    QFETCH(QString, language);
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(useQss);
}

} // namespace

class tst_mainwindowfit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withinTheScreen_data();
    void withinTheScreen();
    void withoutDevice_data() { withinTheScreen_data(); }
    void withoutDevice();
    void shortToolTipsOnOneLine_data();
    void shortToolTipsOnOneLine();
    void statePanelRowsReachable_data();
    void statePanelRowsReachable();
    void outputPathWrapsAtSeparators_data();
    void outputPathWrapsAtSeparators();
};

void tst_mainwindowfit::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    QVERIFY(folder().isValid());
    modalPrompt::setHook(answerDefault);
#ifdef KORVO_HAS_APP_FONT
    QVERIFY(!appFont::chooseApplicationFont().isEmpty());
#endif
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(screen->devicePixelRatio(), 2.0);
    qInfo("available area %dx%d", screen->availableGeometry().width(), screen->availableGeometry().height());
}

void tst_mainwindowfit::withinTheScreen_data()
{
    addLookRows({0, 1});
}

// Shown, while a scan runs, then after it, its page in the preview with its attributes.
void tst_mainwindowfit::withinTheScreen()
{
    useRowLook();
    QPointer<MainWindow> w = scanwindowtest::scanWindow(folder().path());
    QVERIFY(w);
    const auto cleanup = qScopeGuard([&] {
        delete w.data();
        scanruntest::pointClientAt(QString());
    });
    PaintedCaptions painted(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QStringList faults = painted.faultsOnceDrawn();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("before the scan: ") + faults.join(QStringLiteral("; "))));

    // From the click to the settled window after the scan, every geometry.
    GeometrySampler sampled(w);
    sampled.arm(QStringLiteral("through the scan"));
    auto* start = w->findChild<QPushButton*>(QStringLiteral("btnScan"));
    const QString caption = start->text();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([start] { return !start->isEnabled(); }, 10000));
    // Its captions while the scan runs (the scan button's among them) as well.
    QVERIFY(QTest::qWaitFor([&] { return start->text() != caption; }, 10000));
    faults = painted.faultsOnceDrawn();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("during the scan: ") + faults.join(QStringLiteral("; "))));
    QVERIFY(QTest::qWaitFor([start] { return start->isEnabled(); }, 60000));
    auto* table = w->findChild<QTableView*>(QStringLiteral("tableViewImages"));
    QVERIFY(QTest::qWaitFor(
        [table] { return table->model() && !table->model()->index(1, 1).data().toString().isEmpty(); }, 30000));
    faults = painted.faultsOnceDrawn();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("after the scan: ") + faults.join(QStringLiteral("; "))));
    faults = sampled.faults();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 samples: %2").arg(sampled.samples()).arg(
                                              faults.join(QStringLiteral("; ")))));
}

// As start-up leaves it when no device was chosen; the attribute table's
// values keep the room of a file name.
void tst_mainwindowfit::withoutDevice()
{
    useRowLook();
    useShippedConfig(folder().path());
    QPointer<MainWindow> w = withoutDeviceChosen();
    const auto cleanup = qScopeGuard([&] { delete w.data(); });
    QVERIFY(w);
    PaintedCaptions painted(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QStringList faults = painted.faultsOnceDrawn();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    const QString reserve = valuesReserveFault(w);
    QVERIFY2(reserve.isEmpty(), qPrintable(reserve));
}

void tst_mainwindowfit::shortToolTipsOnOneLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("button");
    for (const char* language : {"russian", "english", "chinese"})
        for (const char* button : {"btnSet", "btnOpenFile", "btnCancelScan"})
            QTest::addRow("%s %s", language, button) << language << button;
}

// A tool tip whose text fits on one line of the screen is one line high.
void tst_mainwindowfit::shortToolTipsOnOneLine()
{
    QFETCH(QString, language);
    QFETCH(QString, button);
    kyvCommon::setUiSkinType(1);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(QStringLiteral("no"));
    useShippedConfig(folder().path());
    QPointer<MainWindow> w = new MainWindow;
    const auto cleanup = qScopeGuard([&] {
        QToolTip::hideText();
        delete w.data();
    });
    QVERIFY(w->init(kNetDevice));
    if (QTimer* t = MainWindowProbe::tcpHeartInitTimer(*w))
        t->stop();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* child = w->findChild<QWidget*>(button);
    QVERIFY(child);
    QVERIFY(!child->toolTip().isEmpty());
    const QPoint at = child->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, child->mapToGlobal(at));
    QCoreApplication::sendEvent(child, &help);
    QLabel* tip = nullptr;
    QVERIFY(QTest::qWaitFor([&tip] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowType() == Qt::ToolTip && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        }
        return tip != nullptr;
    }, 5000));
    QTextDocument text;
    text.setHtml(child->toolTip());
    const QString plain = text.toPlainText();
    const QFontMetrics metrics(tip->font());
    QVERIFY2(metrics.horizontalAdvance(plain) < tip->screen()->geometry().width() / 2,
             qPrintable(QStringLiteral("not a short text: ") + plain));
    QVERIFY2(tip->height() < 2 * metrics.lineSpacing(),
             qPrintable(QStringLiteral("\"%1\" in a tip of %2x%3, lines of %4 px")
                            .arg(plain)
                            .arg(tip->width())
                            .arg(tip->height())
                            .arg(metrics.lineSpacing())));
}

void tst_mainwindowfit::statePanelRowsReachable_data()
{
    addLookRows({0, 1, 2});
}

// The state panel of a device with three trays, both sources and alerts:
// no text box of it scrolls on its own (the panel scrolls them all), each
// shows its whole text, and each row scrolled into view is under the mouse
// there, its tool tip within reach.
void tst_mainwindowfit::statePanelRowsReachable()
{
    useRowLook();
    useShippedConfig(folder().path());
    QPointer<MainWindow> w = withoutDeviceChosen();
    const auto cleanup = qScopeGuard([&] { delete w.data(); });
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->getDeviceType(QStringLiteral("RUQ-VL7"), 0x7);
    w->getScanStatusAll(new JivMfpGetDeviceStateResult(threeTraysState()), false);
    auto* panel = w->findChild<QScrollArea*>(QStringLiteral("scrollScanState"));
    QVERIFY(panel);
    const auto faults = [&] {
        QStringList found = nestedScrollBars(w);
        for (const char* name : {"tePageSizePlaten", "teTrayStatus"}) {
            auto* box = w->findChild<QTextEdit*>(QLatin1String(name));
            const int text = int(std::ceil(box->document()->size().height()));
            if (text > box->viewport()->height())
                found << QStringLiteral("%1 shows %2 of %3 px").arg(QLatin1String(name)).arg(box->viewport()->height()).arg(text);
            // Room the panel scrolls for is room for rows, not blank lines.
            const int least = std::max(box->minimumHeight(), text + box->height() - box->viewport()->height());
            if (panel->verticalScrollBar()->isVisible() && box->height() > least + kColumnSlack)
                found << QStringLiteral("%1 %2 px high for %3 px of text in a scrolling panel")
                             .arg(QLatin1String(name)).arg(box->height()).arg(text);
        }
        // Rows one below the other, each whole within the panel's content.
        const QWidget* above = nullptr;
        for (const char* name : kStateRows) {
            const auto* row = w->findChild<QWidget*>(QLatin1String(name));
            const QRect at(row->mapTo(panel->widget(), QPoint()), row->size());
            if (!panel->widget()->rect().contains(at) || (above && at.top() < above->mapTo(panel->widget(), QPoint(0, above->height())).y()))
                found << QStringLiteral("%1 at %2..%3 in %4 px").arg(QLatin1String(name)).arg(at.top()).arg(at.bottom()).arg(
                             panel->widget()->height());
            above = row;
        }
        return found;
    };
    (void)QTest::qWaitFor([&] { return faults().isEmpty(); }, 3000);
    QStringList found = faults();
    for (const char* name : kStateRows) {
        auto* row = w->findChild<QWidget*>(QLatin1String(name));
        panel->ensureWidgetVisible(row, 0, 0);
        QCoreApplication::processEvents();
        const QRect shown = QRect(row->mapTo(panel->viewport(), QPoint()), row->size()) & panel->viewport()->rect();
        QWidget* under = panel->viewport()->childAt(shown.center());
        if (shown.isEmpty() || (under != row && !row->isAncestorOf(under)))
            found << QStringLiteral("%1 out of reach (%2 px of it shown in %3 px)").arg(QLatin1String(name)).arg(shown.height()).arg(
                         panel->viewport()->height());
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
}

void tst_mainwindowfit::outputPathWrapsAtSeparators_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("names");
    for (const char* language : {"chinese", "english", "russian"}) {
        QTest::addRow("%s latin", language)
            << language << QStringLiteral("Scanned/December 2026/Receipts/Invoices <b>");
        QTest::addRow("%s cyrillic and cjk", language)
            << language << QStringLiteral("Документы/扫描文件夹/Сканы/Счета 2026");
        // The root: one line (nothing is written there).
        QTest::addRow("%s short", language) << language << QDir::rootPath();
    }
}

// The output folder's field breaks a long path after its separators only,
// shows it as written without a scroll bar, the whole path in its tool tip.
void tst_mainwindowfit::outputPathWrapsAtSeparators()
{
    QFETCH(QString, language);
    QFETCH(QString, names);
    kyvCommon::setUiSkinType(1);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(QStringLiteral("no"));
    useShippedConfig(folder().path());
    const QString path = QDir(folder().path()).filePath(names);
    QVERIFY(QDir().mkpath(path));
    {
        QSettings cfg(kyvCommon::getCfgFilePath(), QSettings::IniFormat);
        cfg.setIniCodec("UTF-8");
        cfg.setValue(QStringLiteral("Log/OutPutPath"), path);
    }
    QPointer<MainWindow> w = withoutDeviceChosen();
    const auto cleanup = qScopeGuard([&] { delete w.data(); });
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* field = w->findChild<QTextEdit*>(QStringLiteral("textEditPicPath"));
    QVERIFY(field);
    QVERIFY(QTest::qWaitFor([field] { return field->isVisible() && field->viewport()->width() > 0; }, 5000));
    // Laid out once the window settled (a re-fit goes through the window system).
    (void)QTest::qWaitFor([&] { return pathFieldFaults(field, path).isEmpty(); }, 3000);
    const QStringList faults = pathFieldFaults(field, path);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 px wide: ").arg(field->width()) + faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(tst_mainwindowfit)
#include "tst_mainwindowfit.moc"
