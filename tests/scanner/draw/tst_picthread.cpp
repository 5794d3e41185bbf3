// The image-adjustment worker: the nine operations on small pictures, the job
// loop through a started worker, and its destruction.

#include "draw/picThread.h"

#include <QColor>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>

// Checks the image-adjustment worker in two ways. Most tests hand one job straight to ProcessImg()
// on the calling thread through runJob() and compare the pixels that come back, while the last two
// start the thread and feed it through addProcessTask(). Pictures are mostly built from, and read
// back into, row-major pixel lists, so one table row can hold input, parameters and expected
// colours. DebugLines and FileLog replace process-wide handlers for as long as they live, so each
// is created before the worker it listens to.
Q_DECLARE_METATYPE(QVector<QRgb>)

namespace {

using Pixels = QVector<QRgb>;

// Lays the pixels out row by row; px.size() must be a multiple of width, since the height is an
// integer division. Six pixels at width 3 give two rows, and index 4 lands at x 1, y 1. The
// picture is filled as ARGB32 first, so alpha is stored unchanged before any conversion to the
// wanted format.
QImage picture(int width, const Pixels& px, QImage::Format format = QImage::Format_ARGB32)
{
    const int height = px.isEmpty() ? 0 : int(px.size()) / width;
    QImage img(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < px.size(); ++i)
        img.setPixel(i % width, i / width, px[i]);
    return format == QImage::Format_ARGB32 ? img : img.convertToFormat(format);
}

// Reads in the same order as picture() writes. QImage::pixel() gives plain ARGB whatever the
// storage format, so results of different formats can be compared directly.
Pixels pixelsOf(const QImage& img)
{
    Pixels px;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            px.append(img.pixel(x, y));
    return px;
}

// A picture of the size filled with one colour.
Pixels filled(int count, QRgb c)
{
    return Pixels(count, c);
}

// Runs the operation synchronously: the worker is never started, so the result is in job.image as
// soon as ProcessImg() returns. The job's image begins as an implicitly shared copy of img, which
// is why tests also check that their source kept its pixels.
QImage runJob(const QImage& img, int op, int p1, int p2 = 0)
{
    picThread worker;
    IMAGE_INFO job{img, op, p1, p2};
    worker.ProcessImg(&job);
    return job.image;
}

// Qt debug lines while alive.
class DebugLines
{
public:
    // Clearing the list first keeps one table row from seeing the lines of the row before.
    DebugLines()
    {
        s_lines.clear();
        // The handler drops the message type, so warnings are collected along with debug lines,
        // and nothing reaches the console meanwhile.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            s_lines.append(msg);
        });
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Static because Qt takes a plain function pointer as handler, so the lambda cannot capture an
    // object. Two instances alive at once would share this list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// The program's file logger, kept in memory.
class FileLog
{
public:
    // An existing logger of this name has to be dropped first, because spdlog throws when a name
    // is registered twice. Level trace lets messages of each severity through.
    FileLog()
    {
        spdlog::drop("file_logger");
        auto logger = std::make_shared<spdlog::logger>(
            "file_logger", std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream));
        logger->set_level(spdlog::level::trace);
        spdlog::register_logger(logger);
    }
    // Unregisters the logger before m_stream is destroyed, since the sink only holds a reference
    // to that stream.
    ~FileLog() { spdlog::drop("file_logger"); }
    QString text() const { return QString::fromStdString(m_stream.str()); }

private:
    std::ostringstream m_stream;
};

} // namespace

// The operation codes in these tables are 1 cool, 2 warm, 3 light, 4 grey, 5 saturation, 6 blur, 7
// sharpen, 8 frame drawing and 9 contrast. Any other code used here, such as 0, 10 or 77, must
// hand the picture back unchanged.
class tst_picthread : public QObject
{
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void saturationColours_data();
    void saturationColours();
    void saturationLargePicture();
    void blurAndSharpenBorders_data();
    void blurAndSharpenBorders();
    void blurWeights();
    void sharpenClamps();
    void drawFrameWithoutFramePicture();
    void resultPictures_data();
    void resultPictures();
    void otherFormatsAreConvertedFirst_data();
    void otherFormatsAreConvertedFirst();
    void diagnosticLines_data();
    void diagnosticLines();
    void jobsInOrderOneSignalEach();
    void startedWorkerIsStoppedByDestructor();
};

void tst_picthread::operations_data()
{
    QTest::addColumn<Pixels>("input");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<Pixels>("expected");

    // The low alpha shows which operations keep transparency: cool and warm must return it opaque,
    // while contrast and the unknown codes must return 0x40.
    const QRgb seeThrough = qRgba(10, 20, 30, 0x40);
    QTest::newRow("cool -255 removes blue, alpha opaque") << Pixels{seeThrough, qRgb(200, 100, 255)} << 1 << -255 << 0
                                                          << Pixels{qRgb(10, 20, 0), qRgb(200, 100, 0)};
    QTest::newRow("cool +300 limits") << Pixels{qRgb(1, 2, 3)} << 1 << 300 << 0 << Pixels{qRgb(1, 2, 255)};
    // 3 + INT_MAX does not fit an int, so the result may only be 255 if the worker limits the
    // amount or adds in a wider type.
    QTest::newRow("cool huge delta") << Pixels{qRgb(1, 2, 3)} << 1 << INT_MAX << 0 << Pixels{qRgb(1, 2, 255)};
    QTest::newRow("warm 255 fills red and green") << Pixels{seeThrough} << 2 << 255 << 0 << Pixels{qRgb(255, 255, 30)};
    QTest::newRow("warm -20") << Pixels{qRgb(10, 30, 40)} << 2 << -20 << 0 << Pixels{qRgb(0, 10, 40)};
    // The light rows follow C x 0.03 x p1 + p2 - 150. With 50/50, 100 gives 50, 60 gives -10 and
    // so 0, 255 gives 282.5 and so 255, and 67 gives 0.5, which is cut to 0.
    QTest::newRow("light 50/50 is 1.5C-100") << Pixels{qRgba(100, 200, 60, 0), qRgb(255, 67, 66)} << 3 << 50 << 50
                                             << Pixels{qRgb(50, 200, 0), qRgb(255, 0, 0)};
    QTest::newRow("light brightness 0, contrast 150 is black") << Pixels{qRgb(255, 128, 0)} << 3 << 0 << 150
                                                               << Pixels{qRgb(0, 0, 0)};
    QTest::newRow("light brightness 0, contrast 151") << Pixels{qRgb(255, 128, 0)} << 3 << 0 << 151
                                                      << Pixels{qRgb(1, 1, 1)};
    // 200 x 0.33 - 150 + 100 is just below 16 in double precision, 16 in single.
    QTest::newRow("light in single precision") << Pixels{qRgb(200, 200, 200)} << 3 << 11 << 100
                                               << Pixels{qRgb(16, 16, 16)};
    QTest::newRow("grey ignores blue") << Pixels{qRgb(0, 0, 255)} << 4 << 0 << 0 << Pixels{qRgb(0, 0, 0)};
    QTest::newRow("grey v exactly 255") << Pixels{qRgb(255, 255, 0)} << 4 << 0 << 0 << Pixels{qRgb(255, 255, 255)};
    QTest::newRow("grey over 255 is white") << Pixels{qRgb(250, 250, 0)} << 4 << 10 << 0 << Pixels{qRgb(255, 255, 255)};
    // Grey is (2 x red + green) / 3 plus the amount: (200 + 51) / 3 is 83.67, cut to 83. The same
    // formula gives 750 / 3 + 10 = 260 for the row above, which is limited to white.
    QTest::newRow("grey integer division") << Pixels{qRgb(100, 51, 7)} << 4 << 0 << 0 << Pixels{qRgb(83, 83, 83)};
    QTest::newRow("grey 0 and below is black") << Pixels{qRgb(3, 0, 0), qRgb(4, 1, 0)} << 4 << -2 << 0
                                               << Pixels{qRgb(0, 0, 0), qRgb(1, 1, 1)};
    QTest::newRow("grey huge negative delta") << Pixels{qRgb(255, 255, 255)} << 4 << INT_MIN << 0 << Pixels{qRgb(0, 0, 0)};
    QTest::newRow("contrast 0 unchanged, alpha kept") << Pixels{seeThrough, qRgb(255, 0, 127)} << 9 << 0 << 0
                                                      << Pixels{seeThrough, qRgb(255, 0, 127)};
    // Contrast is C + (C - 127) x k, with k = 1 / (1 - 0.5) - 1 = 1 for 50 percent. So 100 becomes
    // 73, 200 becomes 273 and is limited to 255, and 63 becomes -1 and is limited to 0.
    QTest::newRow("contrast 50 is 2C-127") << Pixels{qRgba(100, 200, 63, 0x80)} << 9 << 50 << 0
                                           << Pixels{qRgba(73, 255, 0, 0x80)};
    // For a negative percentage k is p1 / 100, here -1, which pulls each channel exactly onto 127.
    QTest::newRow("contrast -100 is 127") << Pixels{qRgb(0, 90, 255)} << 9 << -100 << 0 << Pixels{qRgb(127, 127, 127)};
    // The reciprocal form would divide by zero at 100 percent, so k is 1 here and the result is
    // the same line as for 50 percent.
    QTest::newRow("contrast 100 is 2C-127") << Pixels{qRgb(100, 200, 63)} << 9 << 100 << 0 << Pixels{qRgb(73, 255, 0)};
    // k = 1/0.99 - 1 in single precision makes 28 + (-99)k exactly 27.
    QTest::newRow("contrast 1 in single precision") << Pixels{qRgb(28, 28, 28)} << 9 << 1 << 0 << Pixels{qRgb(27, 27, 27)};
    // The factor is about 20 million, yet 127 must stay 127 because C - 127 is zero; values on
    // either side go to the limits.
    QTest::newRow("contrast huge percentage") << Pixels{qRgb(100, 127, 200)} << 9 << 2000000000 << 0
                                              << Pixels{qRgb(0, 127, 255)};
    QTest::newRow("unknown operation leaves the picture") << Pixels{seeThrough} << 10 << 5 << 5 << Pixels{seeThrough};
    QTest::newRow("operation 0") << Pixels{seeThrough} << 0 << 5 << 5 << Pixels{seeThrough};
}

void tst_picthread::operations()
{
    QFETCH(Pixels, input);
    QFETCH(int, op);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(Pixels, expected);
    const QImage src = picture(int(input.size()), input);
    const QImage result = runJob(src, op, p1, p2);
    QCOMPARE(result.size(), src.size());
    QCOMPARE(pixelsOf(result), expected);
    QCOMPARE(pixelsOf(src), input); // the source is left alone
}

// Example for (200,40,90): its HSV saturation is 160 / 200, or 204 of 255, and its lightness is
// 120. Used as HSL saturation, 204 spreads the channels 96 to each side of 120, giving 216 and 24.
// With +100 the saturation is limited to 255 and the spread becomes 120, giving 240 and 0.
void tst_picthread::saturationColours_data()
{
    // Worked out by hand from HSL: the HSV saturation goes in as the HSL one,
    // so delta 0 changes coloured pixels.
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QRgb>("expected");
    for (int d : {-100, 0, 100}) {
        // Greys have no hue, which QColor marks with hue -1, so even a raised saturation must not
        // tint them. The mask only keeps alpha out of the row name.
        for (QRgb grey : {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255)})
            QTest::addRow("grey %06x %d", grey & 0xFFFFFF, d) << grey << d << grey;
    }
    QTest::newRow("red -100") << qRgb(255, 0, 0) << -100 << qRgb(205, 51, 51);
    // Full red does not come back as 255,0,0: its lightness is held as 128 of 255, slightly above
    // the middle, so full saturation reaches from 1 to 255.
    QTest::newRow("red 0") << qRgb(255, 0, 0) << 0 << qRgb(255, 1, 1);
    QTest::newRow("red 100") << qRgb(255, 0, 0) << 100 << qRgb(255, 1, 1);
    QTest::newRow("green -100") << qRgb(0, 255, 0) << -100 << qRgb(51, 205, 51);
    QTest::newRow("blue 0") << qRgb(0, 0, 255) << 0 << qRgb(1, 1, 255);
    QTest::newRow("blue -300") << qRgb(0, 0, 255) << -300 << qRgb(128, 128, 128);
    QTest::newRow("saturated -100") << qRgb(200, 40, 90) << -100 << qRgb(169, 71, 102);
    QTest::newRow("saturated 0") << qRgb(200, 40, 90) << 0 << qRgb(216, 24, 85);
    QTest::newRow("saturated 100") << qRgb(200, 40, 90) << 100 << qRgb(240, 0, 76);
    QTest::newRow("pale -30") << qRgb(200, 150, 150) << -30 << qRgb(186, 164, 164);
    QTest::newRow("pale 0") << qRgb(200, 150, 150) << 0 << qRgb(195, 155, 155);
    QTest::newRow("pale 30") << qRgb(200, 150, 150) << 30 << qRgb(204, 146, 146);
    QTest::newRow("pale 300") << qRgb(200, 150, 150) << 300 << qRgb(255, 95, 95);
    QTest::newRow("pale -300") << qRgb(200, 150, 150) << -300 << qRgb(175, 175, 175);
}

void tst_picthread::saturationColours()
{
    QFETCH(QRgb, colour);
    QFETCH(int, delta);
    QFETCH(QRgb, expected);
    // The same colour at alpha 0x30 must give the same opaque result, so transparency neither
    // survives nor influences the calculation.
    const QRgb seeThrough = (colour & 0x00FFFFFFu) | 0x30000000u;
    QCOMPARE(pixelsOf(runJob(picture(2, {colour, seeThrough}), 5, delta)), (Pixels{expected, expected}));
}

// Large pictures take each colour once; the result is still QColor's, pixel by pixel.
void tst_picthread::saturationLargePicture()
{
    QImage img(640, 480, QImage::Format_RGB32);
    // A fixed seed makes each run use the same picture, so a failure can be repeated.
    quint32 seed = 12345;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Every third column holds a smooth pattern, the others pseudo-random colours, so the
            // picture mixes related and scattered values. The generator's low byte is shifted out
            // because its low bits repeat after few steps.
            row[x] = (x % 3 == 0) ? qRgb(x % 256, y % 256, (x + y) % 256) : (seed >> 8);
        }
    }
    for (int delta : {-60, 0, 45}) {
        const QImage out = runJob(img, 5, delta);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // The reference calculation. saturation() returns the HSV saturation even for an
                // HSL colour, and setHsl() then takes it as the HSL one; hslSaturation() here
                // would expect different results.
                QColor c = QColor(img.pixel(x, y)).toHsl();
                c.setHsl(c.hue(), qBound(0, c.saturation() + delta, 255), c.lightness(), 255);
                wrong += out.pixel(x, y) != qRgb(c.red(), c.green(), c.blue()) ? 1 : 0;
            }
        }
        QCOMPARE(wrong, 0);
    }
}

// A margin of 2 on each side leaves nothing of a width or height of 4, and a margin of 1 nothing
// of 2, so those pictures must come back whole. Blur 9x8 has 5x4 inner pixels, sharpen 7x5 has
// 5x3.
void tst_picthread::blurAndSharpenBorders_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("margin"); // rows and columns kept from the source
    QTest::newRow("blur 4x9 unchanged") << 6 << 4 << 9 << 2;
    QTest::newRow("blur 9x4 unchanged") << 6 << 9 << 4 << 2;
    QTest::newRow("blur 9x8") << 6 << 9 << 8 << 2;
    QTest::newRow("sharpen 2x6 unchanged") << 7 << 2 << 6 << 1;
    QTest::newRow("sharpen 6x2 unchanged") << 7 << 6 << 2 << 1;
    QTest::newRow("sharpen 7x5") << 7 << 7 << 5 << 1;
}

void tst_picthread::blurAndSharpenBorders()
{
    QFETCH(int, op);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, margin);
    Pixels px;
    // Red differs for each pixel, because 37 is odd and there are fewer than 256 pixels, so a
    // displaced border pixel is noticed. Alpha stays within 0x40..0x42, so an inner pixel that was
    // not processed cannot pass the check for 255.
    for (int i = 0; i < width * height; ++i)
        px.append(qRgba(i * 37 % 256, i * 11 % 256, 255 - i % 256, 0x40 + i % 3));
    const QImage src = picture(width, px);
    const QImage out = runJob(src, op, 3);
    QCOMPARE(out.size(), src.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool border = x < margin || y < margin || x >= width - margin || y >= height - margin;
            if (border)
                QCOMPARE(out.pixel(x, y), src.pixel(x, y));
            else
                QCOMPARE(qAlpha(out.pixel(x, y)), 255);
        }
    }
}

// One bright pixel spreads by the kernel's weights, divided by 27 and truncated.
void tst_picthread::blurWeights()
{
    Pixels px = filled(49, qRgba(0, 0, 0, 0x40));
    // Index 3 * 7 + 3 is the centre of the 7x7 picture. 54 is 2 x 27, so each blue result is
    // exactly twice the weight: 14, 6 and 2.
    px[3 * 7 + 3] = qRgba(255, 0, 54, 0x40);
    const QImage out = runJob(picture(7, px), 6, 0);
    QCOMPARE(out.pixel(3, 3), qRgb(66, 0, 14));  // 7 x 255 / 27, 7 x 54 / 27
    QCOMPARE(out.pixel(3, 2), qRgb(28, 0, 6));   // weight 3
    QCOMPARE(out.pixel(2, 2), qRgb(9, 0, 2));    // weight 1
    QCOMPARE(out.pixel(4, 2), qRgb(9, 0, 2));
    QCOMPARE(out.pixel(1, 3), qRgba(0, 0, 0, 0x40)); // border
}

// The centre counts five times and each direct neighbour is subtracted once: red 500 - 200 = 300,
// green 50 - 120 = -70, blue 300 - 160 = 140.
void tst_picthread::sharpenClamps()
{
    // Centre red 100 among 50 (over 255), green 10 among 30 (below 0), blue 60
    // among 40 (140); the corners have weight 0.
    Pixels px = filled(9, qRgba(50, 30, 40, 0x80));
    // The corners differ strongly from the other pixels, so any weight given to them would change
    // the blue result.
    for (int corner : {0, 2, 6, 8})
        px[corner] = qRgba(0, 255, 200, 0x80);
    px[4] = qRgba(100, 10, 60, 0x80);
    const QImage out = runJob(picture(3, px), 7, 0);
    QCOMPARE(out.pixel(1, 1), qRgb(255, 0, 140));
    QCOMPARE(out.pixel(1, 0), qRgba(50, 30, 40, 0x80));
}

void tst_picthread::drawFrameWithoutFramePicture()
{
    // The expected picture holds only without a frame file, so the test stops here if one exists
    // at that path.
    QVERIFY(!QFile::exists(picThread::framePicturePath()));
    const QRgb grey = qRgb(90, 90, 90);
    const QImage src = picture(60, filled(60 * 60, grey), QImage::Format_RGB32);
    const QImage out = runJob(src, 8, 0);
    QCOMPARE(out.size(), src.size());
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(out.pixel(10, 10), white); // the point
    QCOMPARE(out.pixel(30, 30), white); // where the two lines cross
    QCOMPARE(out.pixel(22, 38), white);
    QCOMPARE(out.pixel(2, 30), grey);
    QCOMPARE(out.pixel(55, 55), grey);
}

void tst_picthread::resultPictures_data()
{
    // Operations 1, 2, 4 and 5 make a new ARGB32 picture; the others a copy of
    // the source, its format and attributes kept.
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("copy");
    for (int op = 1; op <= 9; ++op)
        QTest::addRow("op %d", op) << op << !(op == 1 || op == 2 || op == 4 || op == 5);
}

void tst_picthread::resultPictures()
{
    QFETCH(int, op);
    QFETCH(bool, copy);
    QImage src(600, 500, QImage::Format_RGB32); // large enough for the threaded paths
    src.fill(qRgb(40, 80, 120));
    // Different values for x and y, so that swapping them would be noticed.
    src.setDotsPerMeterX(23622);
    src.setDotsPerMeterY(11811);
    src.setText(QStringLiteral("Source"), QStringLiteral("scan"));
    const QImage out = runJob(src, op, 10, 60);
    QCOMPARE(out.size(), src.size());
    QCOMPARE(out.format(), copy ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (copy) {
        QCOMPARE(out.dotsPerMeterX(), 23622);
        QCOMPARE(out.dotsPerMeterY(), 11811);
        QCOMPARE(out.text(QStringLiteral("Source")), QStringLiteral("scan"));
    }
    // The job started out sharing this picture's pixel buffer; writing without detaching would
    // show up here.
    QCOMPARE(src.pixel(300, 250), qRgb(40, 80, 120));
}

void tst_picthread::otherFormatsAreConvertedFirst_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("op");
    // Operations 2 and 8 have no rows in this table.
    for (int op : {1, 3, 4, 5, 6, 7, 9}) {
        QTest::addRow("RGB888 op %d", op) << int(QImage::Format_RGB888) << op;
        QTest::addRow("Grayscale8 op %d", op) << int(QImage::Format_Grayscale8) << op;
        QTest::addRow("premultiplied op %d", op) << int(QImage::Format_ARGB32_Premultiplied) << op;
    }
}

void tst_picthread::otherFormatsAreConvertedFirst()
{
    QFETCH(int, format);
    QFETCH(int, op);
    Pixels px;
    for (int i = 0; i < 8 * 7; ++i)
        px.append(qRgba(i * 53 % 256, i * 29 % 256, i * 7 % 256, 128 + i % 128));
    const QImage img = picture(8, px, QImage::Format(format));
    // Converted from img and not built from px again: going to RGB888, grey or premultiplied loses
    // information, and both runs must start from the same loss.
    const QImage asArgb = img.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pixelsOf(runJob(img, op, 60, 40)), pixelsOf(runJob(asArgb, op, 60, 40)));
}

// The pixel line names row 11, column 1, so it needs at least 12 rows and 2 columns. Code 10 has
// no line of its own and shows this one alone; with operation 3 it must come before the
// operation's own line.
void tst_picthread::diagnosticLines_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("expected");
    const QString pixelLine = QStringLiteral("图片第(11,1)像素的亮度 = 1193046"); // 0x123456
    QTest::newRow("12 rows, 2 columns") << 2 << 12 << 10 << QStringList{pixelLine};
    QTest::newRow("11 rows") << 2 << 11 << 10 << QStringList{};
    QTest::newRow("1 column") << 1 << 12 << 10 << QStringList{};
    QTest::newRow("empty picture") << 0 << 0 << 10 << QStringList{};
    QTest::newRow("light") << 2 << 12 << 3 << QStringList{pixelLine, QStringLiteral("亮度 7 对比度 -4")};
    QTest::newRow("blur") << 1 << 1 << 6 << QStringList{QStringLiteral("AlgoBlur delta 7")};
    QTest::newRow("sharpen") << 1 << 1 << 7 << QStringList{QStringLiteral("AlgoSharpen delta 7")};
}

void tst_picthread::diagnosticLines()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, op);
    QFETCH(QStringList, expected);
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(qRgba(1, 2, 3, 0x80));
    // The alpha of 0x80 must not appear in the printed number, which is only the lower 24 bits.
    if (width >= 2 && height >= 12)
        img.setPixel(1, 11, 0x80123456u);
    // Created after the picture is ready, so only lines from the worker's construction, job and
    // destruction are collected.
    DebugLines debug;
    const QImage out = runJob(img, op, 7, -4);
    QCOMPARE(out.size(), img.size());
    QCOMPARE(debug.lines(), expected);
}

void tst_picthread::jobsInOrderOneSignalEach()
{
    QObject receiver; // on this thread: results arrive queued
    // Filled only on the test thread while QTRY_COMPARE turns the event loop, so it needs no lock.
    // It and the receiver are declared before the worker, so the worker is destroyed first and
    // never outlives them.
    QList<QImage> results;
    picThread worker;
    connect(&worker, &picThread::ShowPicInDebugDlg, &receiver, [&](QImage img) { results.append(img); });

    IMAGE_INFO a{picture(1, {qRgb(10, 20, 30)}), 1, 5, 0};
    IMAGE_INFO b{picture(1, {qRgb(10, 20, 30)}), 2, 5, 0};
    // An unknown operation still has to send its one result, with the pixel and its alpha
    // unchanged.
    IMAGE_INFO c{picture(1, {qRgba(1, 2, 3, 4)}), 77, 5, 0};
    worker.addProcessTask(a);
    worker.addProcessTask(&b);
    b.image = QImage(); // the queued job is a copy
    worker.addProcessTask(c);
    // A null job must add nothing to the queue, otherwise the results below would not be these
    // three followed by the later grey one.
    worker.addProcessTask(nullptr);
    worker.start();
    QTRY_COMPARE(results.size(), 3);
    QCOMPARE(pixelsOf(results[0]), Pixels{qRgb(10, 20, 35)});
    QCOMPARE(pixelsOf(results[1]), Pixels{qRgb(15, 25, 30)});
    QCOMPARE(pixelsOf(results[2]), Pixels{qRgba(1, 2, 3, 4)});

    // A job queued while running comes out next, with no signal in between.
    worker.addProcessTask(IMAGE_INFO{picture(1, {qRgb(0, 0, 0)}), 4, 100, 0});
    QTRY_COMPARE(results.size(), 4);
    QCOMPARE(pixelsOf(results[3]), Pixels{qRgb(100, 100, 100)});
    // the worker is running when it goes out of scope
}

void tst_picthread::startedWorkerIsStoppedByDestructor()
{
    FileLog log;
    {
        // Destroying a worker whose thread never ran must return without waiting for it, and still
        // log its line.
        picThread idle; // never started
    }
    QVERIFY(log.text().contains(QLatin1String("del picThread")));

    std::atomic<int> finished{0};
    auto* worker = new picThread;
    // Direct, so the counter is raised on the ending thread itself; a queued call would be dropped
    // when the worker is deleted. That is also why the counter is atomic.
    connect(worker, &QThread::finished, worker, [&] { ++finished; }, Qt::DirectConnection);
    worker->addProcessTask(IMAGE_INFO{picture(1, {qRgb(1, 1, 1)}), 9, 50, 0});
    worker->start();
    QVERIFY(worker->isRunning());
    // The destructor has to end the loop and wait for the thread, because Qt aborts when a running
    // QThread is destroyed. The count of 1 right afterwards shows that the thread had ended by
    // then.
    delete worker;
    QCOMPARE(finished.load(), 1);
    QCOMPARE(log.text().count(QLatin1String("del picThread")), 2);
}

QTEST_MAIN(tst_picthread)
#include "tst_picthread.moc"
