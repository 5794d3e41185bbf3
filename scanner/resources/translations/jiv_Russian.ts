<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="zh_CN">
<context>
    <name>QWaiting</name>
    <message>
        <source>等待界面</source>
        <translation>Ожидание</translation>
    </message>
    <message>
        <source>正在重新连接................</source>
        <translation>Переподключение................</translation>
    </message>
</context>
<context>
    <name>aboutJivScanner</name>
    <message>
        <source>扫描仪客户端</source>
        <translation>Клиент сканера</translation>
    </message>
    <message>
        <source>扫描仪</source>
        <translation>Сканер</translation>
    </message>
    <message>
        <source>版本信息</source>
        <translation>Сведения о версии</translation>
    </message>
</context>
<context>
    <name>formShowPushScanRet</name>
    <message>
        <source>推扫描文件生成</source>
        <translation>Файлы push-сканирования</translation>
    </message>
    <message>
        <source>推扫描</source>
        <translation>Push-сканирование</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Выход</translation>
    </message>
</context>
<context>
    <name>smallbubblesMsg</name>
    <message>
        <source>Dialog</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
</TS>
