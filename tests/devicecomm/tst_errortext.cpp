// Device result codes and their texts.

#include "jivmfperrortext.h"

#include <QtTest>
#include <climits>

// Checks the text that JivMfpErrorText gives for each result code, both codes with an entry and
// codes that fall back to the generic text. Qt Test calls text_data() once to fill the table, then
// runs text() for each row, so a new code needs only a new row.
class TestErrorText : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

void TestErrorText::text_data()
{
    // Column names and types must match the QFETCH calls in text(), and each row streams its
    // values in this order.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");

    // The comparison is exact, punctuation included: this text has an ASCII comma, while code 2
    // has a full-width one.
    QTest::newRow("0") << 0 << QStringLiteral("OK,正确");
    QTest::newRow("1") << 1 << QStringLiteral("消息格式错误");
    QTest::newRow("2") << 2 << QStringLiteral("消息类型错误，不支持");
    QTest::newRow("3") << 3 << QStringLiteral("设备忙");
    QTest::newRow("4") << 4 << QStringLiteral("管理员密码错误");
    QTest::newRow("5") << 5 << QStringLiteral("模块接口未就绪");
    QTest::newRow("6") << 6 << QStringLiteral("文件不存在");
    QTest::newRow("7") << 7 << QStringLiteral("删除文件失败");
    QTest::newRow("8") << 8 << QStringLiteral("设备连接失败");
    QTest::newRow("9") << 9 << QStringLiteral("取消");
    QTest::newRow("11") << 11 << QStringLiteral("模块关闭");
    QTest::newRow("12") << 12 << QStringLiteral("任务没有找到");
    QTest::newRow("13") << 13 << QStringLiteral("任务没有更改");
    QTest::newRow("14") << 14 << QStringLiteral("参数错误");
    QTest::newRow("254") << 254 << QStringLiteral("扫描参数错误");
    // From here codes no longer fit in one byte. Cut to 8 bits, 257 would become 1 and give the
    // wrong text.
    QTest::newRow("256") << 256 << QStringLiteral("消息请求参数不合法");
    QTest::newRow("257") << 257 << QStringLiteral("没有权限执行此操作");
    QTest::newRow("258") << 258 << QStringLiteral("此操作不支持");
    QTest::newRow("259") << 259 << QStringLiteral("超过了最大的任务队列，最大8个");
    QTest::newRow("260") << 260 << QStringLiteral("资源不够");
    QTest::newRow("261") << 261 << QStringLiteral("用户没有动态目录授权");
    QTest::newRow("262") << 262 << QStringLiteral("操作失败");
    QTest::newRow("263") << 263 << QStringLiteral("没有检测到原稿");
    QTest::newRow("264") << 264 << QStringLiteral("Vkey不合法");
    QTest::newRow("265") << 265 << QStringLiteral("指定资源不存在");
    QTest::newRow("266") << 266 << QStringLiteral("物理错误");
    QTest::newRow("267") << 267 << QStringLiteral("系统错误");
    QTest::newRow("268") << 268 << QStringLiteral("扫描开启错误");
    QTest::newRow("269") << 269 << QStringLiteral("错误未知");
    QTest::newRow("270") << 270 << QStringLiteral("扫描获取文件失败");
    QTest::newRow("1280") << 1280 << QStringLiteral("纸盒空");
    QTest::newRow("1281") << 1281 << QStringLiteral("纸盒数量少");
    QTest::newRow("1283") << 1283 << QStringLiteral("服务生成文件失败");
    QTest::newRow("1284, too many files") << 1284 << QStringLiteral("文件过多");

    // Codes without an entry get the generic text with the code in decimal.
    QTest::newRow("10") << 10 << QStringLiteral("错误码:10");
    // 10, 255 and 1282 are gaps between codes that have entries, so a plain range check cannot
    // pass for a lookup.
    QTest::newRow("255") << 255 << QStringLiteral("错误码:255");
    QTest::newRow("1282") << 1282 << QStringLiteral("错误码:1282");
    QTest::newRow("-1") << -1 << QStringLiteral("错误码:-1");
    // The low 16 bits of 65536 are zero, so a code narrowed to 16 bits would come out as the text
    // of 0.
    QTest::newRow("65536") << 65536 << QStringLiteral("错误码:65536");
    // INT_MIN has no positive counterpart in int, so formatting that negates the code first would
    // fail here.
    QTest::newRow("INT_MIN") << INT_MIN << QStringLiteral("错误码:-2147483648");
}

void TestErrorText::text()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(JivMfpErrorText(code), expected);
}

// No application object is created; the test only compares strings.
QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
