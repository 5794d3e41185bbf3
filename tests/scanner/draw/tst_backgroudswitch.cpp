// Background replacement: meta-object order, the colour table, soft edges,
// the reference pixel of a picture that is not square, pictures sent back
// unchanged, debug lines, a queued round trip, and checks against an
// OpenCV/numpy reference with the same random seed.

#include "draw/backgroudSwitch.h"
#include "debugcapture.h"
#include "imagetestutil.h"

#include <QMetaMethod>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

Q_DECLARE_METATYPE(cv::Vec3b)

namespace {

struct Answer {
    cv::Mat mat;
    QString in, out;
};

// Calls the slot directly and returns what it emitted.
Answer run(const cv::Mat& mat, int colorType, const QString& in = QStringLiteral("in"),
           const QString& out = QStringLiteral("out"))
{
    backgroudSwitch sw;
    QSignalSpy spy(&sw, &backgroudSwitch::sendImage);
    sw.getImage(mat, colorType, in, out);
    if (spy.size() != 1)
        return {};
    return {spy[0][0].value<cv::Mat>(), spy[0][1].toString(), spy[0][2].toString()};
}

// A square of fg on bg.
cv::Mat square(int rows, int cols, const cv::Rect& box, const cv::Scalar& bg, const cv::Scalar& fg)
{
    cv::Mat m(rows, cols, CV_8UC3, bg);
    m(box).setTo(fg);
    return m;
}

bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

class tst_backgroudswitch : public QObject
{
    Q_OBJECT

    std::unique_ptr<imagetest::ReferenceServer> m_reference;

private slots:
    void cleanupTestCase() { m_reference.reset(); }

    void metaObjectOrder()
    {
        const QMetaObject& mo = backgroudSwitch::staticMetaObject;
        QCOMPARE(mo.methodCount() - mo.methodOffset(), 2);
        QCOMPARE(mo.method(mo.methodOffset()).methodSignature(), QByteArray("sendImage(cv::Mat,QString,QString)"));
        QCOMPARE(mo.method(mo.methodOffset()).methodType(), QMetaMethod::Signal);
        QCOMPARE(mo.method(mo.methodOffset() + 1).methodSignature(),
                 QByteArray("getImage(cv::Mat,int,QString,QString)"));
    }

    void makeColorMat()
    {
        cv::Mat image(2, 3, CV_8UC3);
        for (int i = 0; i < 6; ++i)
            image.at<cv::Vec3b>(i / 3, i % 3) = cv::Vec3b(uchar(i), uchar(10 + i), uchar(20 + i));
        const cv::Mat samples = backgroudSwitch::makeColorMat(image(cv::Rect(0, 0, 3, 2)));
        QCOMPARE(samples.type(), CV_32FC1);
        QCOMPARE(samples.size(), cv::Size(3, 6));
        QCOMPARE(samples.at<float>(4, 0), 4.f);
        QCOMPARE(samples.at<float>(4, 2), 24.f);
        // a view into a larger picture gives its own pixels
        const cv::Mat view = backgroudSwitch::makeColorMat(image(cv::Rect(1, 0, 2, 2)));
        QCOMPARE(view.at<float>(2, 1), 14.f);
    }

    void flatPicture_data()
    {
        QTest::addColumn<int>("colorType");
        QTest::addColumn<cv::Vec3b>("rgb");
        QTest::newRow("0 blue") << 0 << cv::Vec3b(0, 0, 255);
        QTest::newRow("1 green") << 1 << cv::Vec3b(0, 255, 0);
        QTest::newRow("2 red") << 2 << cv::Vec3b(255, 0, 0);
        QTest::newRow("7 white") << 7 << cv::Vec3b(255, 255, 255);
        QTest::newRow("-1 white") << -1 << cv::Vec3b(255, 255, 255);
    }
    // One flat colour is all background: the whole result is the colour, in RGB order.
    void flatPicture()
    {
        QFETCH(int, colorType);
        QFETCH(cv::Vec3b, rgb);
        const Answer a = run(cv::Mat(12, 9, CV_8UC3, cv::Scalar(30, 60, 90)), colorType, "a/b.jpg", "c/d.jpg");
        QCOMPARE(a.in, QStringLiteral("a/b.jpg"));
        QCOMPARE(a.out, QStringLiteral("c/d.jpg"));
        QVERIFY(same(a.mat, cv::Mat(12, 9, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2]))));
    }

    // Inside the foreground the pixels stay (in RGB order), far off they are
    // the colour, and next to the edge they are blended.
    void softEdge()
    {
        const cv::Mat image = square(40, 40, cv::Rect(10, 10, 20, 20), {200, 200, 200}, {20, 40, 160});
        const Answer a = run(image, 1);
        QCOMPARE(a.mat.at<cv::Vec3b>(20, 20), cv::Vec3b(160, 40, 20));
        QCOMPARE(a.mat.at<cv::Vec3b>(2, 2), cv::Vec3b(0, 255, 0));
        const cv::Vec3b edge = a.mat.at<cv::Vec3b>(20, 10);
        QVERIFY(edge != cv::Vec3b(160, 40, 20) && edge != cv::Vec3b(0, 255, 0));
        QVERIFY(edge[1] > 40 && edge[1] < 255);
    }

    // The background is the pixel at row 2, column 2, also when rows and
    // columns differ (sample 2 x cols + 2).
    void referencePixelOfAWidePicture()
    {
        // sample 2 x rows + 2 = 14 is row 0, column 14: made foreground-coloured
        cv::Mat image(6, 20, CV_8UC3, cv::Scalar(200, 200, 200));
        image.at<cv::Vec3b>(0, 14) = cv::Vec3b(10, 10, 10);
        image(cv::Rect(5, 3, 4, 3)).setTo(cv::Scalar(10, 10, 10));
        const Answer a = run(image, 0);
        QCOMPARE(a.mat.at<cv::Vec3b>(2, 2), cv::Vec3b(0, 0, 255));
        QCOMPARE(a.mat.at<cv::Vec3b>(0, 19), cv::Vec3b(0, 0, 255));
    }

    void unchanged_data()
    {
        QTest::addColumn<cv::Mat>("image");
        QTest::newRow("2 rows") << cv::Mat(2, 9, CV_8UC3, cv::Scalar(1, 2, 3));
        QTest::newRow("2 columns") << cv::Mat(9, 2, CV_8UC3, cv::Scalar(1, 2, 3));
        QTest::newRow("empty") << cv::Mat();
        QTest::newRow("grey") << cv::Mat(9, 9, CV_8UC1, cv::Scalar(3));
        QTest::newRow("4 channels") << cv::Mat(9, 9, CV_8UC4, cv::Scalar(1, 2, 3, 4));
        QTest::newRow("16 bits") << cv::Mat(9, 9, CV_16UC3, cv::Scalar(1, 2, 3));
    }
    void unchanged()
    {
        QFETCH(cv::Mat, image);
        DebugCapture debug;
        const Answer a = run(image, 0, "x", "y");
        QCOMPARE(a.in, QStringLiteral("x"));
        QCOMPARE(a.mat.data, image.data);
        QCOMPARE(debug.lines().size(), 2);
        QVERIFY(debug.lines().at(1).contains(QLatin1String("sent back unchanged")));
    }

    // A picture whose samples cannot be allocated is sent back as it came.
    void tooLargeIsSentBackUnchanged()
    {
        static uchar pixel[3] = {1, 2, 3};
        const cv::Mat huge(200000, 200000, CV_8UC3, pixel);
        const Answer a = run(huge, 1, "x", "y");
        QCOMPARE(a.mat.data, huge.data);
        QCOMPARE(a.mat.size(), huge.size());
        QCOMPARE(a.out, QStringLiteral("y"));
    }

    void debugLines()
    {
        DebugCapture debug;
        run(square(10, 10, cv::Rect(3, 3, 4, 4), {0, 0, 0}, {255, 255, 255}), 7);
        const QStringList lines = debug.lines();
        QCOMPARE(lines.size(), 3);
        const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$");
        QVERIFY2(QRegularExpression(QStringLiteral("^getImage \\.\\.\\.\\. ") + stamp).match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("colorType is 7"));
        QVERIFY2(QRegularExpression(QStringLiteral("^get image finish ") + stamp).match(lines[2]).hasMatch(),
                 qPrintable(lines[2]));
    }

    // Signal and slot across threads, the picture travelling as a cv::Mat.
    void queuedRoundTrip()
    {
        QThread thread;
        auto* sw = new backgroudSwitch;
        sw->moveToThread(&thread);
        connect(&thread, &QThread::finished, sw, &QObject::deleteLater);
        thread.start();
        QSignalSpy spy(sw, &backgroudSwitch::sendImage);
        QMetaObject::invokeMethod(sw, "getImage", Qt::QueuedConnection,
                                  Q_ARG(cv::Mat, cv::Mat(8, 8, CV_8UC3, cv::Scalar(5, 5, 5))), Q_ARG(int, 2),
                                  Q_ARG(QString, "i"), Q_ARG(QString, "o"));
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].value<cv::Mat>().at<cv::Vec3b>(4, 4), cv::Vec3b(255, 0, 0));
        QCOMPARE(spy[0][2].toString(), QStringLiteral("o"));
        thread.quit();
        QVERIFY(thread.wait(5000));
    }

    void reference_data()
    {
        QTest::addColumn<cv::Mat>("image");
        QTest::addColumn<int>("colorType");
        QTest::addColumn<int>("seed");
        // two colours: the result does not depend on the labels
        cv::Mat twoColours = square(50, 64, cv::Rect(12, 9, 30, 25), {230, 220, 210}, {40, 90, 150});
        cv::circle(twoColours, {45, 35}, 9, cv::Scalar(40, 90, 150), -1);
        QTest::newRow("two colours") << twoColours << 0 << 1;
        // tall enough for the mask to be blurred in several bands
        cv::Mat tall = square(300, 90, cv::Rect(20, 40, 50, 200), {230, 220, 210}, {40, 90, 150});
        cv::circle(tall, {45, 150}, 30, cv::Scalar(230, 220, 210), -1);
        QTest::newRow("two colours, tall") << tall << 1 << 2;
        // many colours: the same seed on both sides gives the same clusters
        QTest::newRow("noise, seed 7") << imagetest::noisy(47, 61, {128, 128, 128}, 127, 51) << 2 << 7;
        cv::Mat shapes = imagetest::noisy(60, 80, {200, 190, 180}, 10, 52);
        cv::rectangle(shapes, {10, 10, 25, 30}, cv::Scalar(30, 30, 160), -1);
        cv::circle(shapes, {60, 30}, 14, cv::Scalar(40, 150, 40), -1);
        QTest::newRow("shapes on a grainy ground, seed 3") << shapes << 9 << 3;
    }
    // Bit for bit, with cv::setRNGSeed on both sides.
    void reference()
    {
        QFETCH(cv::Mat, image);
        QFETCH(int, colorType);
        QFETCH(int, seed);
        QTemporaryDir dir;
        const std::string in = dir.filePath(QStringLiteral("in.png")).toStdString();
        const std::string out = dir.filePath(QStringLiteral("out.png")).toStdString();
        cv::imwrite(in, image);
        cv::setRNGSeed(seed);
        const Answer a = run(image, colorType);
        QVERIFY(!a.mat.empty());
        cv::imwrite(out, a.mat);
        if (!m_reference)
            m_reference = std::make_unique<imagetest::ReferenceServer>(QStringLiteral(REFERENCE_SCRIPT));
        QString message;
        const int code = m_reference->ask({QStringLiteral("background"), QString::fromStdString(in),
                                           QString::fromStdString(out), QString::number(colorType),
                                           QString::number(seed)},
                                          &message);
        QVERIFY2(code == 0, qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(tst_backgroudswitch)
#include "tst_backgroudswitch.moc"
