/*
 * Builds one small window that shows a caption, in the configured language, while a scan is being
 * cancelled. Callers reach it through getInstance, which keeps the window in s_instance; the
 * constructor loads the form, sets the look and flags, fills in the texts and places the window.
 * It neither shows itself nor reports anything back, so showing and hiding are up to the caller.
 */
#include "scanrun/formCacelScan.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/styleSheetFile.h"
#include "customControl/captionFit.h"
#include "customControl/screenPlacement.h"
#include "ui_formCacelScan.h"

#include <QGuiApplication>
#include <QScreen>

formCacelScan* formCacelScan::s_instance = nullptr;

formCacelScan* formCacelScan::getInstance()
{
    if (s_instance) {
        KLOG_INFO("not new formCacelScan...");
        return s_instance;
    }
    KLOG_INFO("new formCacelScan...");
    s_instance = new formCacelScan(nullptr);
    return s_instance;
}

formCacelScan::formCacelScan(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::formCacelScan)
{
    ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    // A missing sheet leaves palette and style as they are.
    styleSheetFile::apply(this);
    setFixedSize(size());
    // An ordinary top-level window with the platform's title bar.
    setWindowFlags(Qt::WindowFullscreenButtonHint);
    initLanguageShow();
    setFixedSize(size());
    // Without a primary screen the window is left where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    }
}

formCacelScan::~formCacelScan()
{
    // The constructor is public, so a window made outside getInstance must not clear the shared
    // pointer. For the shared window itself, clearing lets the next getInstance build a new one.
    if (s_instance == this)
        s_instance = nullptr;
    delete ui;
}

void formCacelScan::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    if (language == QLatin1String("english")) {
        setWindowTitle(QStringLiteral("cacel scan"));
        ui->label->setText(QStringLiteral("is cacel scan please wait.........."));
    } else if (language == QLatin1String("russian")) {
        setWindowTitle(QStringLiteral("Отмените сканирование"));
        ui->label->setText(QStringLiteral("Отмените сканирование, пожалуйста, подождите..."));
    } else {
        // Every language other than the two above gets the Chinese texts.
        setWindowTitle(QStringLiteral("取消扫描"));
        ui->label->setText(QStringLiteral("取消扫描中 请等待.........."));
    }
    captionFit::fit(ui->label);
}
