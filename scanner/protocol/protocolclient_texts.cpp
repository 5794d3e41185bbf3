// Status and error texts of the interface language.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "jivmfperrortext.h"

namespace {

// The values index the text arrays of both tables below, so their order must stay that of the
// strings in each row: English, Chinese, Russian.
enum LangColumn { LangEnglish = 0, LangChinese = 1, LangRussian = 2 };

// English, then Chinese, then Russian for every other value (empty included).
LangColumn languageColumn(const QString& show)
{
    if (show == languageEnglish)
        return LangEnglish;
    if (show == languageRussian)
        return LangRussian;
    // Reached by every value that is neither languageEnglish nor languageRussian, so an empty or
    // unknown language shows the Chinese texts.
    return LangChinese;
}

// Ties one field of protocolStatusTexts to its translations. entry is a pointer to member, so a
// row names the field without an object; initLanguageShow joins it to statusTexts.
struct StatusTextRow {
    QString protocolStatusTexts::*entry;
    const char* text[3]; // English, Chinese, Russian (UTF-8)
};

// initLanguageShow sets only the fields that have a row here. A new row needs all three strings,
// because a shorter list would leave a null pointer in the missing columns. The space at the end
// of the notConnectedText strings and at the start of the blankPagesText strings belongs to the
// text in each language.
const StatusTextRow kStatusTexts[] = {
    {&protocolStatusTexts::runText, {"run", "运行", "Работает"}},
    {&protocolStatusTexts::offlineText, {"disconnect", "脱机", "Не в сети"}},
    {&protocolStatusTexts::getStatusFailText,
     {"Failed to get status", "获取状态失败", "Ошибка получения состояния"}},
    {&protocolStatusTexts::connectFailText,
     {"Device connection failed", "设备连接失败", "Ошибка подключения устройства"}},
    {&protocolStatusTexts::noneText, {"none", "无", "Нет"}},
    {&protocolStatusTexts::feederJamText,
     {"Paper Jam in the feeder- Please Remove Paper", "送稿器卡纸-请取出纸张",
      "В автоподатчике застряла бумага, удалите!"}},
    {&protocolStatusTexts::continuePlatenText,
     {"scan continue: oriSoucre please select platen", "连续扫描:原稿来源 请选择玻璃台",
      "Выберите планшет для продолжения сканирования"}},
    {&protocolStatusTexts::scanTimeoutText,
     {"Scan timeout, please rescan", "扫描超时、请重新扫描",
      "Время ожидания сканирования превышено. Пожалуйста, повторите сканирование"}},
    {&protocolStatusTexts::taskCanceledText, {"Task canceled", "任务已取消", "Миссия отменена"}},
    {&protocolStatusTexts::errCodeText, {"errcode", "错误码", "Ошибка"}},
    {&protocolStatusTexts::infoText, {"info", "信息", "Информация"}},
    {&protocolStatusTexts::notConnectedText, {"Scanner not connected ", "扫描仪未连接 ", "Сканер не подключен "}},
    {&protocolStatusTexts::checkEquipmentText,
     {"Please check the equipment first", "请先检查设备", "Сначала проверьте оборудование"}},
    {&protocolStatusTexts::platenActionText,
     {"Glass table scanning: Please check if the glass table has scanning action",
      "玻璃台扫描:请检查玻璃台是否有扫描动作", "Проверьте, есть ли сканирование на стеклянном столе."}},
    {&protocolStatusTexts::feederActionText,
     {"Document feeder scanning: Please check if the document feeder is feeding paper",
      "送稿器扫描:请检查送稿器是否进纸", "Сканирование передатчика: проверьте, подает ли передатчик бумагу"}},
    {&protocolStatusTexts::printerActionText,
     {"Please check if the printer has scanning action", "请检查打印机是否有扫描动作",
      "Проверьте принтер на наличие бумаги."}},
    {&protocolStatusTexts::blankPagesText,
     {" Please confirm if all original pages are blank", " 请确认原稿是否全部是空白页",
      " Пожалуйста, убедитесь, что оригинал полностью пуст."}},
};

struct ErrorTextRow {
    int code;
    const char* text[3]; // English, Chinese, Russian (UTF-8)
};

// covertDescription takes the first row whose code matches, so the order is free, but a repeated
// code would hide the later row. The numbers have gaps, 10 and 255 among them, and a code without
// a row gets kOtherErrorText.
const ErrorTextRow kErrorTexts[] = {
    {0, {"OK,correct", "OK,正确", "OK,Правильно."}},
    {1, {"Message format error", "消息格式错误", "Ошибка формата сообщения"}},
    {2, {"Message type error, not supported", "消息类型错误，不支持", "Ошибка типа сообщения, не поддерживается"}},
    {3, {"device is busy", "设备忙", "Устройство занято"}},
    {4, {"Incorrect administrator password", "管理员密码错误", "Ошибка пароля администратора"}},
    {5, {"Module interface not ready", "模块接口未就绪", "Модульный интерфейс не готов"}},
    {6, {"file does not exist", "文件不存在", "Файл не существует Пожалуйста"}},
    {7, {"Delete file failed", "删除文件失败", "Ошибка удаления файла"}},
    {8, {"Device Connect Err", "设备连接失败", "Ошибка подключения устройства"}},
    {9, {"Cancelled", "取消", "Отменить"}},
    {11, {"Mfp Module Off", "模块关闭", "Модуль выключен"}},
    {12, {"Job Not Found", "任务没有找到", "Задание не найдено"}},
    {13, {"Job Not Changed", "任务没有更改", "Задания не изменились"}},
    {14, {"parameter error", "参数错误", "Ошибка параметра"}},
    {254, {"Scan parameter error", "扫描参数错误", "Ошибка параметра сканирования"}},
    {256,
     {"The message request parameter is illegal", "消息请求参数不合法", "Недопустимый параметр запроса сообщения."}},
    {257,
     {"Do not have permission to perform this operation", "没有权限执行此操作",
      "Нет прав на выполнение этой операции"}},
    {258, {"This operation is not supported", "此操作不支持", "Эта операция не поддерживается"}},
    {259,
     {"Exceeded the maximum task queue, with a maximum of 8", "超过了最大的任务队列，最大8个",
      "Превышена максимальная очередь задач, максимум 8"}},
    {260, {"insufficient resources", "资源不够", "Недостаточно ресурсов"}},
    {261,
     {"User does not have dynamic directory authorization", "用户没有动态目录授权",
      "У пользователя нет прав на динамический каталог"}},
    {262, {"operation failed", "操作失败", "Операция не удалась"}},
    {263, {"Original not detected", "没有检测到原稿", "Оригинал не обнаружен"}},
    {264, {"Vkey is illegal", "Vkey不合法", "VKEY неправильный"}},
    {265, {"The specified resource does not exist", "指定资源不存在", "Указанный ресурс не существует"}},
    {266, {"Physical error", "物理错误", "Физическая ошибка"}},
    {267, {"system error please check printer", "系统错误 请检查打印机", "Системная ошибка Проверьте принтер"}},
    {268, {"Scan On Error", "扫描开启错误", "Ошибка открытия сканирования"}},
    {269, {"unknown error", "错误未知", "Ошибка Неизвестно"}},
    {270,
     {"fail to get file please check the device", "获取文件超时、请检查设备",
      "Не удалось получить файл Проверьте оборудование."}},
    {1280, {"Empty paper box", "纸盒空", "Лоток пуст"}},
    {1281, {"Insufficient number of paper boxes", "纸盒数量少", "Меньшее количество лотков"}},
    {1282, {"scan continue", "继续扫描", "Продолжить сканирование"}},
    {1283, {"Service generation file failed", "服务生成文件失败", "При обслуживании не удалось создать файл"}},
    {kJivErrTooManyFiles, {"too many files", "文件过多", "Слишком много файлов"}},
};

// Each translation must keep the %1, since arg() puts the number there; without it the code would
// be missing from the message.
const char* const kOtherErrorText[3] = {"error code:%1", "错误码:%1", "Код ошибки:%1"};

} // namespace

// Unlike initLanguageShow this stores nothing: while strShow is empty each call asks kyvCommon
// again, and once it is set a later change of the configured language is not seen here.
QString protocolClient::shownLanguage() const
{
    return strShow.isEmpty() ? kyvCommon::getLanguage() : strShow;
}

// Has to run before a field of statusTexts is sent, for example by applyUsbConfig on a failed
// connection, and again after a change of language: the texts are copies made here and do not
// follow the setting.
void protocolClient::initLanguageShow()
{
    strShow = kyvCommon::getLanguage();
    KLOG_INFO("strShow is {}", strShow);
    const LangColumn column = languageColumn(strShow);
    // row.entry selects the field to overwrite: with languageRussian the column is 2, so the first
    // row stores its third string in statusTexts.runText.
    for (const StatusTextRow& row : kStatusTexts)
        statusTexts.*(row.entry) = QString::fromUtf8(row.text[column]);
}

// msg reaches only the log; the returned text depends on errCode and the language alone.
QString protocolClient::covertDescription(int errCode, QString msg)
{
    KLOG_INFO("covert errcode {} msg {}", errCode, msg);
    // strShow is read as it stands, not through shownLanguage(), so the language is the one last
    // stored there.
    const LangColumn column = languageColumn(strShow);
    for (const ErrorTextRow& row : kErrorTexts) {
        if (row.code == errCode)
            return QString::fromUtf8(row.text[column]);
    }
    // With the English column, 263 leaves the loop as "Original not detected", while 10 matches no
    // row and comes out here as "error code:10".
    return QString::fromUtf8(kOtherErrorText[column]).arg(errCode);
}
