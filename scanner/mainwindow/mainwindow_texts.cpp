// Main window: the language texts of every message, caption and status text.
#include "mainwindow/mainwindow.h"

#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "preview/previewStore.h"

namespace {

// Column of the texts: anything but "english" and "russian" is Chinese.
int languageColumn(const QString& language)
{
    // Both comparisons are exact and case-sensitive, so "English" with a capital is no match and
    // ends in the fallback column. The numbers returned here are indexes into TextRow::text in
    // initLanguageShow, so they and the order of that array must change together.
    if (language == languageEnglish)
        return 0;
    if (language == languageRussian)
        return 1;
    // The fallback makes every language string give an index from 0 to 2. The caller can therefore
    // index a row without a range check, and an unknown or empty language shows Chinese texts
    // instead of failing.
    return 2;
}

} // namespace

// Fills the window's text members for m_language by picking one column of a table and assigning
// each row through its pointer to member. A repeated call overwrites the same members, so it can
// follow a change of m_language. The loop sets strings only: code that reads a member when it
// needs it, as slotIDScanDoSencondScan does with m_strIdCardBack, gets the new language at its
// next use, while a text already copied into a widget or a dialog is not changed by the
// assignment.
void MainWindow::initLanguageShow()
{
    KLOG_INFO("ishow is {}", m_language);
    // This runs before the loop below, so on a repeated call the table's members still hold the
    // previous language's texts at this point. Anything that needs the new texts has to come after
    // the loop.
    applyLanguageLook();

    // Being local to a member function, the struct has that function's access rights, so the rows
    // can name members of MainWindow that are not public.
    struct TextRow {
        // This says which member to fill, not in which window; the object is supplied only by
        // this->* in the loop. That is why one static table can serve any instance. Only members
        // of type QString fit here, and another type does not compile.
        QString MainWindow::*member;
        // The index is the value from languageColumn: 0, 1 or 2. A row with fewer than three
        // literals still compiles, its missing entries being null pointers, and QString::fromUtf8
        // turns a null pointer into a null string, so that language would show a blank text.
        const char* text[3]; // English, Russian, Chinese
    };
    // The table is built once and holds only pointers to members and to literals. A new text needs
    // its member and one row here; a member without a row is not touched by the loop, and with two
    // rows for one member the later one wins. Leading and trailing spaces, as in " type:" or
    // "scanTime: ", are part of the text and reach the member unchanged.
    static const TextRow rows[] = {
        {&MainWindow::m_strScan, "scan", "Сканирование", "扫描"},
        {&MainWindow::m_strScanEnd, "scan end", "Конец сканирования", "扫描结束"},
        {&MainWindow::m_strScanning, "scanning..please wait", "Сканирование...подождите", "正在扫描中....请等待"},
        {&MainWindow::m_strPage, "Page", "Страница", "纸张"},
        {&MainWindow::m_strDeviceState, "DeviceState", "Устройство", "设备状态"},
        {&MainWindow::m_strErrState, "ErrState", "отказ", "故障状态"},
        {&MainWindow::m_strPaperSize, "PaperSize", "Размер бумаги", "纸盒"},
        {&MainWindow::m_strTonerVolumn, "TonerVolumn", "Картридж", "墨盒"},
        {&MainWindow::m_strDeviceStateDisconnect, "DeviceState:disconnet-->please reconnect the device", "Статус устройства: Не в сети --> Повторно подключите устройство", "设备状态:脱机-->请重新连接设备"},
        {&MainWindow::m_strPdfPasswordRules, "encrypt pdf password rules, passwords should contain uppercase and lowercase letters and numbers, with a length of 8-16", "Шифрование Pdf шифрования по умолчанию, пароль должен содержать буквы и цифры, длина 8 - 16", "加密pdf密码规则、密码应包含大小写字母和数字、长度为0-32"},
        {&MainWindow::m_strDisconnect, "disconnect", "Не в сети", "脱机"},
        {&MainWindow::m_strNone, "none", "Нет", "无"},
        {&MainWindow::m_strRun, "run", "Работает", "运行"},
        {&MainWindow::m_strDown, "down", "Работает", "down"},
        {&MainWindow::m_strIdle, "idle", "Простой", "空闲"},
        {&MainWindow::m_strWarn, "warn", "предупреждение", "警告"},
        {&MainWindow::m_strSleep, "sleep", "Спи", "休眠"},
        {&MainWindow::m_strType, " type:", " страницы:", " 类型:"},
        {&MainWindow::m_strBlack, "black:", "Чёрный:", "黑色:"},
        {&MainWindow::m_strCyan, "cyane:", "Синий цвет:", "青色:"},
        {&MainWindow::m_strMagenta, "magenta:", "Пин Хун:", "红色:"},
        {&MainWindow::m_strYellow, "yellow:", "Жёлтый:", "黄色:"},
        {&MainWindow::m_strPlaten, "platen", "Планшет", "玻璃台"},
        {&MainWindow::m_strFeeder, "feeder", "Автоподатчик", "送稿器"},
        {&MainWindow::m_strScale, "Scale", "Масштаб", "缩放"},
        {&MainWindow::m_strInsert, "insert", "Вставить", "插入"},
        {&MainWindow::m_strTip, "tip", "Подсказка", "提示"},
        {&MainWindow::m_strUsbUnplugged, "USB unplugged, please reconnect", "USB не подключен, пожалуйста, подключите заново", "usb 拔出、请重新连接"},
        {&MainWindow::m_strOpen, "open", "Открыть", "打开"},
        {&MainWindow::m_strFail, "fail", "Ошибка", "失败"},
        {&MainWindow::m_strMessage, "message", "Информация", "消息"},
        {&MainWindow::m_strCheckConnection, "disconnect, please check if the device is connected", "Проверьте, подключено ли устройство.", "脱机请检查设备是否连接"},
        {&MainWindow::m_strSelectFolder, "Select folder", "Выбрать папку", "选择文件夹"},
        {&MainWindow::m_strDirNotWritable, "The dir not have write permission. Please change the directory", "Папка не имеет прав на запись, пожалуйста, выберите другую", "目录没有写权限、请更换目录"},
        {&MainWindow::m_strClientVersion, "client version", "Версия клиента", "客户端版本"},
        {&MainWindow::m_strServiceVersion, "Service Version", "Версия службы", "服务版本"},
        {&MainWindow::m_strNoFind, "no find", "Не найдено", "没有找到"},
        {&MainWindow::m_strOriImage, "ori_image", "Исходное", "原始图"},
        {&MainWindow::m_strPdfDoubleClick, "Double clicking open with the default PDF reader", "Двойной щелчок откроет программу чтения PDF по-умолчанию", "双击会用默认pdf阅读器打开"},
        {&MainWindow::m_strTooManyPictures, "too many pictures, please empty them", "Слишком много изображений, пожалуйста, удалите", "图片太多、请清空图片"},
        {&MainWindow::m_strNoFiles, "No files", "Нет файлов", "无文件"},
        {&MainWindow::m_strSaveFailed, "save failed", "Ошибка сохранения", "保存失败"},
        {&MainWindow::m_strTurnFailed, "The picture could not be turned, the file is unchanged:", "Не удалось повернуть изображение, файл не изменён:", "图片旋转失败、文件未改变:"},
        {&MainWindow::m_strTurnFileGone, "The picture could not be turned: its file is no longer there:", "Не удалось повернуть изображение: его файла больше нет:", "图片旋转失败：文件已不存在:"},
        {&MainWindow::m_strTurnIncomplete, "The picture was not turned: it is incomplete, only part of it could be read:", "Изображение не повёрнуто: оно неполное, прочитана только его часть:", "图片未旋转：图片不完整、只能读取一部分:"},
        {&MainWindow::m_strTurnReadOnly, "The picture was not turned: its file is read-only:", "Изображение не повёрнуто: файл доступен только для чтения:", "图片未旋转：文件为只读:"},
        {&MainWindow::m_strTurnFileChanged, "The picture was not turned: another program changed its file meanwhile:", "Изображение не повёрнуто: другая программа тем временем изменила его файл:", "图片未旋转：文件已被其他程序更改:"},
        {&MainWindow::m_strPictureSavedIn, "picture saved in-->", "Изображения сохранены в-->", "图片保存在-->"},
        {&MainWindow::m_strNoFileOrPdfReader, "Could not find the scanned file or PDF reader", "Не найден отсканированный файл или PDF ридер", "没有找到扫描文件或者pdf阅读器、请检查文件是否存在、或者安装pdf阅读器再打开"},
        {&MainWindow::m_strCreate, "create", "Создать", "创建"},
        {&MainWindow::m_strSetParamFirst, "please set param in the parameter set ui", "Пожалуйста, установите параметры в интерфейсе настройки", "请在参数设置界面设置参数"},
        {&MainWindow::m_strChooseSaveName, "Choose a save file name", "Выберите имя для сохранения файла", "选择保存文件名字"},
        {&MainWindow::m_strConfigFile, "config file", "Файл конфигурации", "配置文件"},
        {&MainWindow::m_strFileFail, "file fail", "Ошибка файла", "文件失败"},
        {&MainWindow::m_strOpenConfigFail, "open config file fail", "Ошибка открытия файла профиля", "打开配置文件失败"},
        {&MainWindow::m_strCreatingOcr, "is creating ocr.. please wait", "Генерируется файл двухуровневого поиска, подождите", "正在生成双层检索文件、请稍等"},
        {&MainWindow::m_strScanImageFirst, "please scan create /jpg/jpeg/tif/tiff ", "Сначала отсканируйте изображение /jpg/jpeg/tif/tiff", "请先扫描生成 /jpg/jpeg/tif/tiff 图片"},
        {&MainWindow::m_strFileNotExist, "file not exist", "Файл не существует", "文件不存在"},
        {&MainWindow::m_strInputCanceled, "Input has been canceled", "Ввод отменен.", "已经取消输入"},
        {&MainWindow::m_strConfirmEmpty, "Are you sure you want to empty the photos?", "уверены, что хотите удалить изображения?", "确定要清空照片吗?"},
        {&MainWindow::m_strCancelScanFailed, "Cancel scan failed", "Ошибка отмены сканирования", "取消扫描失败"},
        {&MainWindow::m_strPushScanDisconnect, "Push scan service disconnect, service version", "Отключение сервиса push-сканирования, версия сервиса", "推扫描服务断线、服务版本"},
        {&MainWindow::m_strPushScanComplete, "Push Scan File Accept Complete", "Завершение push-сканирования файла", "推扫描文件接受完成"},
        {&MainWindow::m_strSaveIn, "Save in--->", "Сохранить в--->", "保存在--->"},
        {&MainWindow::m_strFileGenFailed, "File generation failed", "Ошибка создания файла", "文件生成失败"},
        {&MainWindow::m_strFileCreateIn, "file create in-->", "Файл создан в-->", "文件生成在-->"},
        {&MainWindow::m_strNoImagesLoaded, "no images loaded", "Изображения не загружены", "没有加载图片"},
        {&MainWindow::m_strScanTime, "scanTime: ", "Время сканирования: ", "scanTime: "},
        {&MainWindow::m_strOpenPicFail, "open pic fail", "Не удалось открыть изображение", "打开图片失败"},
        {&MainWindow::m_strDoNotSave, "do Not Save Options", "Параметры не сохранены", "不保存选项"},
        {&MainWindow::m_strYes, "yes", "Да", "是"},
        {&MainWindow::m_strNo, "no", "Нет", "否"},
        {&MainWindow::m_strCancel, "cacel", "Отмена", "取消"},
        {&MainWindow::m_strOpenFailOrUnsupported, "open fail or not support", "Ошибка открытия или отсутствие поддержки", "打开失败、或者不支持"},
        {&MainWindow::m_strFileNotSupported, "File not supported", "Файл не поддерживается", "文件不支持"},
        {&MainWindow::m_strGetStatusFail, "get device status fail", "Ошибка получения состояния устройства", "获取设备状态失败"},
        {&MainWindow::m_strGetConfigFail, "get device config fail", "Ошибка настройки устройства", "获取设备配置失败"},
        {&MainWindow::m_strHasPaper, "has paper", "Бумага", "有纸"},
        {&MainWindow::m_strPaperless, "paperless", "Без бумаги", "无纸"},
        {&MainWindow::m_strIdCardFront, "Please insert the front of the ID card", "положите на лицевую сторону ID - карты.", "请放入ID卡正面"},
        {&MainWindow::m_strIdCardBack, "Please insert the back of the ID card", "Поместите на обратную сторону ID - карты.", "请放入ID卡反面"},
        {&MainWindow::m_strDeviceNotConnected, "Device not connected, please connect the device", "Устройство не подключено, подключите устройство", "设备未连接、请在端口界面连接设备"},
        {&MainWindow::m_strCreateOcr, "is create ocr... please wait", "Создается OCR... Пожалуйста, подождите.", "正在生成ocr... 请等待"},
    };

    // The column is chosen once, before the loop, so all rows come from the same language. With
    // "russian" it is 1, and m_strYes becomes "Да"; with "english" it is 0 and gives "yes".
    const int column = languageColumn(m_language);
    // Column 2 is also the fallback, so this line is logged for any unrecognised language too; the
    // value logged at the start of the method tells the cases apart.
    if (column == 2)
        KLOG_INFO("show chinese");
    // Member access with the dot binds tighter than ->*, so the target reads as
    // this->*(row.member) without parentheses. The literals are decoded as UTF-8, which the
    // Cyrillic and Chinese columns need: a Latin-1 conversion would make one character of each
    // byte. The resulting QString holds its own copy of the text.
    for (const TextRow& row : rows)
        this->*row.member = QString::fromUtf8(row.text[column]);
    // This text stays outside the table because previewRules picks it from the language's name,
    // not from the column number. A further language therefore needs support there as well as in
    // languageColumn and the rows. The attribute table's labels are chosen by name in the same
    // way, in initPicAttributes.
    m_strPictureIncomplete = previewRules::pictureIncompleteText(m_language);
}
