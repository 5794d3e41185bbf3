// Status and error texts in the three interface languages.
#include "common/kyvCommon.h"
#include "pcaccess.h"
#include "protocol/protocolclient.h"

#include <QtTest>

using TextEntry = QString protocolStatusTexts::*;
// QTest::addColumn and QFETCH move values through Qt's metatype system, so this pointer-to-member
// type has to be declared at namespace scope before the first table uses it.
Q_DECLARE_METATYPE(TextEntry)

using Access = protocolClientTestAccess;
using RunState = protocolRunState;

// Checks two lookups of protocolClient against tables of expected wording: the status texts that
// initLanguageShow fills from the language held by kyvCommon, and the error texts that
// covertDescription picks by code and by the client's own strShow. Qt Test calls each _data slot
// first and then runs the slot of the same base name once per row. The two helpers build a new
// client for each lookup, so nothing carries over inside a client. The language in kyvCommon does
// outlive the client, so code that depends on it must set it first.
class tst_pctexts : public QObject
{
    Q_OBJECT

private:
    // Gives one status text in one language. The member pointer picks the field, so a single test
    // body can cover the whole struct, and a new text needs only a new table row.
    static QString textIn(const QString& language, TextEntry entry)
    {
        // Has to come before initLanguageShow, which takes the language from here. The setting
        // belongs to no client and stays in force after this helper returns.
        kyvCommon::setLanguage(language);
        protocolClient client(nullptr);
        client.initLanguageShow();
        // The call binds tighter than .*, so the member pointer is applied to the struct that
        // texts() returns. Returning QString by value copies the text before the local client is
        // destroyed.
        return client.texts().*entry;
    }
    // Gives the text for one code in one language. It writes strShow directly and calls neither
    // setLanguage nor initLanguageShow, so a language left behind by an earlier test does not
    // decide the result.
    static QString errorIn(const QString& show, int code)
    {
        protocolClient client(nullptr);
        Access(client).strShow = show;
        // The second argument stands for wording that came with the code. No row expects it back,
        // not even for codes without a text of their own, so the test fails if it replaces the
        // client's own text.
        return client.covertDescription(code, QStringLiteral("device text"));
    }

private slots:
    // Each row is named after the member it points to, so a failure report names the text that
    // differs.
    void statusTexts_data()
    {
        // The order of the columns is the order in which each row streams its values, and the
        // column names and types must agree with the QFETCH lines in statusTexts.
        QTest::addColumn<TextEntry>("entry");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("russian");
        // Traced through: entry points to runText, so textIn with "english" must give "run", with
        // "chinese" "运行" and with "russian" "Работает". With "German" or any other unknown name
        // the Chinese "运行" is expected again.
        QTest::newRow("runText") << &protocolStatusTexts::runText << QStringLiteral("run") << QStringLiteral("运行") << QStringLiteral("Работает");
        QTest::newRow("offlineText") << &protocolStatusTexts::offlineText << QStringLiteral("disconnect") << QStringLiteral("脱机") << QStringLiteral("Не в сети");
        QTest::newRow("getStatusFailText") << &protocolStatusTexts::getStatusFailText << QStringLiteral("Failed to get status") << QStringLiteral("获取状态失败") << QStringLiteral("Ошибка получения состояния");
        QTest::newRow("connectFailText") << &protocolStatusTexts::connectFailText << QStringLiteral("Device connection failed") << QStringLiteral("设备连接失败") << QStringLiteral("Ошибка подключения устройства");
        QTest::newRow("noneText") << &protocolStatusTexts::noneText << QStringLiteral("none") << QStringLiteral("无") << QStringLiteral("Нет");
        QTest::newRow("feederJamText") << &protocolStatusTexts::feederJamText << QStringLiteral("Paper Jam in the feeder- Please Remove Paper") << QStringLiteral("送稿器卡纸-请取出纸张") << QStringLiteral("В автоподатчике застряла бумага, удалите!");
        QTest::newRow("continuePlatenText") << &protocolStatusTexts::continuePlatenText << QStringLiteral("scan continue: oriSoucre please select platen") << QStringLiteral("连续扫描:原稿来源 请选择玻璃台") << QStringLiteral("Выберите планшет для продолжения сканирования");
        QTest::newRow("scanTimeoutText") << &protocolStatusTexts::scanTimeoutText << QStringLiteral("Scan timeout, please rescan") << QStringLiteral("扫描超时、请重新扫描") << QStringLiteral("Время ожидания сканирования превышено. Пожалуйста, повторите сканирование");
        QTest::newRow("taskCanceledText") << &protocolStatusTexts::taskCanceledText << QStringLiteral("Task canceled") << QStringLiteral("任务已取消") << QStringLiteral("Миссия отменена");
        QTest::newRow("errCodeText") << &protocolStatusTexts::errCodeText << QStringLiteral("errcode") << QStringLiteral("错误码") << QStringLiteral("Ошибка");
        QTest::newRow("infoText") << &protocolStatusTexts::infoText << QStringLiteral("info") << QStringLiteral("信息") << QStringLiteral("Информация");
        // The space at the end belongs to the text in all three languages. QCOMPARE compares
        // exactly, so trimming it here or in the client breaks the row.
        QTest::newRow("notConnectedText") << &protocolStatusTexts::notConnectedText << QStringLiteral("Scanner not connected ") << QStringLiteral("扫描仪未连接 ") << QStringLiteral("Сканер не подключен ");
        QTest::newRow("checkEquipmentText") << &protocolStatusTexts::checkEquipmentText << QStringLiteral("Please check the equipment first") << QStringLiteral("请先检查设备") << QStringLiteral("Сначала проверьте оборудование");
        QTest::newRow("platenActionText") << &protocolStatusTexts::platenActionText << QStringLiteral("Glass table scanning: Please check if the glass table has scanning action") << QStringLiteral("玻璃台扫描:请检查玻璃台是否有扫描动作") << QStringLiteral("Проверьте, есть ли сканирование на стеклянном столе.");
        QTest::newRow("feederActionText") << &protocolStatusTexts::feederActionText << QStringLiteral("Document feeder scanning: Please check if the document feeder is feeding paper") << QStringLiteral("送稿器扫描:请检查送稿器是否进纸") << QStringLiteral("Сканирование передатчика: проверьте, подает ли передатчик бумагу");
        QTest::newRow("printerActionText") << &protocolStatusTexts::printerActionText << QStringLiteral("Please check if the printer has scanning action") << QStringLiteral("请检查打印机是否有扫描动作") << QStringLiteral("Проверьте принтер на наличие бумаги.");
        // Here the space stands at the front, again in all three languages, and is compared like
        // any other character.
        QTest::newRow("blankPagesText") << &protocolStatusTexts::blankPagesText << QStringLiteral(" Please confirm if all original pages are blank") << QStringLiteral(" 请确认原稿是否全部是空白页") << QStringLiteral(" Пожалуйста, убедитесь, что оригинал полностью пуст.");
    }
    // Runs once per row and makes five lookups, each with its own client: the three known
    // languages, then two names that must fall back to Chinese.
    void statusTexts()
    {
        // QFETCH finds the column by the variable's name, so renaming a variable means renaming
        // its column too. An unknown name or another type aborts the test.
        QFETCH(TextEntry, entry);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QFETCH(QString, russian);
        QCOMPARE(textIn(QStringLiteral("english"), entry), english);
        QCOMPARE(textIn(QStringLiteral("chinese"), entry), chinese);
        // Russian is the language in force when the fallback lookups begin. A client that kept the
        // previous language on an unknown name would therefore return Russian next and fail.
        QCOMPARE(textIn(QStringLiteral("russian"), entry), russian);
        // Any other language value, also another spelling of a known one, gives Chinese.
        QCOMPARE(textIn(QStringLiteral("English"), entry), chinese);
        // "english" in another case and a language unknown altogether must end the same way, so
        // names are matched with regard to case and no error is raised.
        QCOMPARE(textIn(QStringLiteral("german"), entry), chinese);
    }

    // Checks that initLanguageShow also stores the language name in strShow, the field errorIn
    // fills by hand. This ties the error texts to the language chosen in kyvCommon.
    void languageIsRecorded()
    {
        kyvCommon::setLanguage(QStringLiteral("russian"));
        protocolClient client(nullptr);
        client.initLanguageShow();
        QCOMPARE(Access(client).strShow, QStringLiteral("russian"));
        // Looks at the trailing space by itself, in Russian, so a trimmed text is caught here as
        // well as in the table.
        QVERIFY(client.texts().notConnectedText.endsWith(QLatin1Char(' ')));
    }

    // Rows are named after their code. The codes listed singly have a text of their own; the loop
    // at the end adds codes from the gaps between them and outside their range, which must give
    // the generic text with the number in it.
    void errorTexts_data()
    {
        // The column is a signed int, so the loop can pass -1 and expect "error code:-1" with the
        // sign kept.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("russian");
        // Zero is looked up like the other codes: it has its own text, not an empty string or the
        // generic form.
        QTest::newRow("0") << 0 << QStringLiteral("OK,correct") << QStringLiteral("OK,正确") << QStringLiteral("OK,Правильно.");
        QTest::newRow("1") << 1 << QStringLiteral("Message format error") << QStringLiteral("消息格式错误") << QStringLiteral("Ошибка формата сообщения");
        QTest::newRow("2") << 2 << QStringLiteral("Message type error, not supported") << QStringLiteral("消息类型错误，不支持") << QStringLiteral("Ошибка типа сообщения, не поддерживается");
        QTest::newRow("3") << 3 << QStringLiteral("device is busy") << QStringLiteral("设备忙") << QStringLiteral("Устройство занято");
        QTest::newRow("4") << 4 << QStringLiteral("Incorrect administrator password") << QStringLiteral("管理员密码错误") << QStringLiteral("Ошибка пароля администратора");
        QTest::newRow("5") << 5 << QStringLiteral("Module interface not ready") << QStringLiteral("模块接口未就绪") << QStringLiteral("Модульный интерфейс не готов");
        QTest::newRow("6") << 6 << QStringLiteral("file does not exist") << QStringLiteral("文件不存在") << QStringLiteral("Файл не существует Пожалуйста");
        QTest::newRow("7") << 7 << QStringLiteral("Delete file failed") << QStringLiteral("删除文件失败") << QStringLiteral("Ошибка удаления файла");
        // The Chinese and Russian wording equals that of connectFailText, but the English differs,
        // so changing one of the two texts does not cover the other.
        QTest::newRow("8") << 8 << QStringLiteral("Device Connect Err") << QStringLiteral("设备连接失败") << QStringLiteral("Ошибка подключения устройства");
        QTest::newRow("9") << 9 << QStringLiteral("Cancelled") << QStringLiteral("取消") << QStringLiteral("Отменить");
        // The single rows go from 9 to 11. Code 10 is in the loop below, which expects "error
        // code:10".
        QTest::newRow("11") << 11 << QStringLiteral("Mfp Module Off") << QStringLiteral("模块关闭") << QStringLiteral("Модуль выключен");
        QTest::newRow("12") << 12 << QStringLiteral("Job Not Found") << QStringLiteral("任务没有找到") << QStringLiteral("Задание не найдено");
        QTest::newRow("13") << 13 << QStringLiteral("Job Not Changed") << QStringLiteral("任务没有更改") << QStringLiteral("Задания не изменились");
        QTest::newRow("14") << 14 << QStringLiteral("parameter error") << QStringLiteral("参数错误") << QStringLiteral("Ошибка параметра");
        // This code stands alone: its neighbours 253 and 255 are in the loop and must give the
        // generic text.
        QTest::newRow("254") << 254 << QStringLiteral("Scan parameter error") << QStringLiteral("扫描参数错误") << QStringLiteral("Ошибка параметра сканирования");
        QTest::newRow("256") << 256 << QStringLiteral("The message request parameter is illegal") << QStringLiteral("消息请求参数不合法") << QStringLiteral("Недопустимый параметр запроса сообщения.");
        QTest::newRow("257") << 257 << QStringLiteral("Do not have permission to perform this operation") << QStringLiteral("没有权限执行此操作") << QStringLiteral("Нет прав на выполнение этой операции");
        QTest::newRow("258") << 258 << QStringLiteral("This operation is not supported") << QStringLiteral("此操作不支持") << QStringLiteral("Эта операция не поддерживается");
        QTest::newRow("259") << 259 << QStringLiteral("Exceeded the maximum task queue, with a maximum of 8") << QStringLiteral("超过了最大的任务队列，最大8个") << QStringLiteral("Превышена максимальная очередь задач, максимум 8");
        QTest::newRow("260") << 260 << QStringLiteral("insufficient resources") << QStringLiteral("资源不够") << QStringLiteral("Недостаточно ресурсов");
        QTest::newRow("261") << 261 << QStringLiteral("User does not have dynamic directory authorization") << QStringLiteral("用户没有动态目录授权") << QStringLiteral("У пользователя нет прав на динамический каталог");
        QTest::newRow("262") << 262 << QStringLiteral("operation failed") << QStringLiteral("操作失败") << QStringLiteral("Операция не удалась");
        QTest::newRow("263") << 263 << QStringLiteral("Original not detected") << QStringLiteral("没有检测到原稿") << QStringLiteral("Оригинал не обнаружен");
        QTest::newRow("264") << 264 << QStringLiteral("Vkey is illegal") << QStringLiteral("Vkey不合法") << QStringLiteral("VKEY неправильный");
        QTest::newRow("265") << 265 << QStringLiteral("The specified resource does not exist") << QStringLiteral("指定资源不存在") << QStringLiteral("Указанный ресурс не существует");
        QTest::newRow("266") << 266 << QStringLiteral("Physical error") << QStringLiteral("物理错误") << QStringLiteral("Физическая ошибка");
        QTest::newRow("267") << 267 << QStringLiteral("system error please check printer") << QStringLiteral("系统错误 请检查打印机") << QStringLiteral("Системная ошибка Проверьте принтер");
        QTest::newRow("268") << 268 << QStringLiteral("Scan On Error") << QStringLiteral("扫描开启错误") << QStringLiteral("Ошибка открытия сканирования");
        QTest::newRow("269") << 269 << QStringLiteral("unknown error") << QStringLiteral("错误未知") << QStringLiteral("Ошибка Неизвестно");
        // Last of the unbroken run that starts at 256. The next code, 271, is expected as "error
        // code:271".
        QTest::newRow("270") << 270 << QStringLiteral("fail to get file please check the device") << QStringLiteral("获取文件超时、请检查设备") << QStringLiteral("Не удалось получить файл Проверьте оборудование.");
        // First of the run from 1280 to 1284. The loop tests 1279 and 1285, the codes just outside
        // it.
        QTest::newRow("1280") << 1280 << QStringLiteral("Empty paper box") << QStringLiteral("纸盒空") << QStringLiteral("Лоток пуст");
        QTest::newRow("1281") << 1281 << QStringLiteral("Insufficient number of paper boxes") << QStringLiteral("纸盒数量少") << QStringLiteral("Меньшее количество лотков");
        QTest::newRow("1282") << 1282 << QStringLiteral("scan continue") << QStringLiteral("继续扫描") << QStringLiteral("Продолжить сканирование");
        QTest::newRow("1283") << 1283 << QStringLiteral("Service generation file failed") << QStringLiteral("服务生成文件失败") << QStringLiteral("При обслуживании не удалось создать файл");
        // The library's own code for a scan that brought too many files.
        QTest::newRow("1284") << 1284 << QStringLiteral("too many files") << QStringLiteral("文件过多") << QStringLiteral("Слишком много файлов");
        // Codes without a row of their own.
        for (int code : {10, 15, 253, 255, 271, 1279, 1285, -1, 65535})
            QTest::newRow(qPrintable(QStringLiteral("other %1").arg(code)))
                << code << QStringLiteral("error code:%1").arg(code) << QStringLiteral("错误码:%1").arg(code)
                << QStringLiteral("Код ошибки:%1").arg(code);
    }
    // Makes five lookups per row. For code 10, "russian" must give "Код ошибки:10", while an empty
    // name and "RUSSIAN" must give "错误码:10", so the fallback to Chinese holds for the generic text
    // too.
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QFETCH(QString, russian);
        QCOMPARE(errorIn(QStringLiteral("english"), code), english);
        QCOMPARE(errorIn(QStringLiteral("chinese"), code), chinese);
        QCOMPARE(errorIn(QStringLiteral("russian"), code), russian);
        QCOMPARE(errorIn(QString(), code), chinese);
        // Only the case differs from a known name, so a comparison that ignored case would return
        // Russian here and fail.
        QCOMPARE(errorIn(QStringLiteral("RUSSIAN"), code), chinese);
    }
};

// Creates a QCoreApplication without a GUI, so the test needs no display. The .moc include below
// is needed because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(tst_pctexts)
#include "tst_pctexts.moc"
