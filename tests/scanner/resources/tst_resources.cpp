// The compiled-in resources and the translations beside the executable.

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

class tst_resources : public QObject
{
    Q_OBJECT

private slots:
    void everyNamedResourceExists();
    void lightBlueSheetStartsWithItsPalette();
    void drawnPictures();
    void translationsBuiltBesideExecutable_data();
    void translationsBuiltBesideExecutable();
};

namespace {

// Named in the code, among the resources of the core only when the system
// has the font the build compiles in.
const QStringList kWhenBuiltIn = {
    QStringLiteral(":/new/prefix/font/SourceHanSansCN-Medium.otf"),
};

} // namespace

// Every ":/..." that a source, a form or a style sheet of the program names:
// in a string, a url( ) of a style sheet (quoted or not), or an element of a
// form.
void tst_resources::everyNamedResourceExists()
{
    const QRegularExpression named(QStringLiteral("[\"'(>]\\s*(:/[A-Za-z0-9_@./+\\-]+)"));
    int found = 0;
    QDirIterator it(QStringLiteral(KORVO_SOURCE_DIR), {"*.cpp", "*.h", "*.ui", "*.css", "*.qss"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = named.globalMatch(text); m.hasNext();) {
            const QString path = m.next().captured(1);
            ++found;
#ifndef KORVO_HAS_APP_FONT
            if (kWhenBuiltIn.contains(path))
                continue;
#endif
            QVERIFY2(QFileInfo::exists(path), qPrintable(QStringLiteral("%1 names %2").arg(file, path)));
        }
    }
    QVERIFY(found > 50);
#ifndef KORVO_HAS_APP_FONT
    QVERIFY(!QFileInfo::exists(kWhenBuiltIn.first()));
#endif
}

// The loader of the continue prompt reads the sheet word by word, joins the
// words with line breaks and takes the colour at index 20.
void tst_resources::lightBlueSheetStartsWithItsPalette()
{
    QFile f(QStringLiteral(":/new/prefix/qss/lightblue.css"));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith(QLatin1String("QPalette{background:#EAF7FF;}\n*{color:#386487;}")));
    const QString joined = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join('\n');
    QCOMPARE(joined.mid(20, 7), QStringLiteral("#EAF7FF"));
    QVERIFY(QColor(joined.mid(20, 7)).isValid());
}

void tst_resources::drawnPictures()
{
    QMovie strip(QStringLiteral(":/new/prefix/images/restartConect.gif"));
    QVERIFY(strip.isValid());
    QCOMPARE(strip.frameCount(), 39);
    QVERIFY(strip.jumpToFrame(0));
    QCOMPARE(strip.currentImage().size(), QSize(280, 13));
    QImageReader pdf(QStringLiteral(":/new/prefix/images/pdfView.jpg"));
    QCOMPARE(pdf.format(), QByteArray("jpeg"));
    QVERIFY(!pdf.read().isNull());
}

void tst_resources::translationsBuiltBesideExecutable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("complete");
    QTest::newRow("Chinese") << "jiv_Chinese" << false;
    QTest::newRow("English") << "jiv_English" << true;
    QTest::newRow("Russian") << "jiv_Russian" << true;
}

// Each .qm lies beside the executable, made from its .ts by this build; the
// English and Russian sources leave no text untranslated.
void tst_resources::translationsBuiltBesideExecutable()
{
    QFETCH(QString, name);
    QFETCH(bool, complete);
    const QFileInfo qm(QCoreApplication::applicationDirPath() + '/' + name + ".qm");
    const QFileInfo ts(QStringLiteral(KORVO_SOURCE_DIR "/resources/translations/") + name + ".ts");
    QVERIFY2(qm.exists(), qPrintable(qm.filePath()));
    QVERIFY(ts.exists());
    QVERIFY(qm.lastModified() >= ts.lastModified());
    QTranslator translator;
    QVERIFY(translator.load(qm.filePath()));
    QVERIFY(!translator.isEmpty());
    if (complete) {
        QFile f(ts.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains("type=\"unfinished\""), qPrintable(ts.fileName()));
    }
}

QTEST_MAIN(tst_resources)
#include "tst_resources.moc"
