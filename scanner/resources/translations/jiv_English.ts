<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>QWaiting</name>
    <message>
        <source>等待界面</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>正在重新连接................</source>
        <translation>Reconnecting................</translation>
    </message>
</context>
<context>
    <name>aboutJivScanner</name>
    <message>
        <source>扫描仪客户端</source>
        <translation>Scanner client</translation>
    </message>
    <message>
        <source>扫描仪</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>版本信息</source>
        <translation>Version information</translation>
    </message>
</context>
<context>
    <name>formShowPushScanRet</name>
    <message>
        <source>推扫描文件生成</source>
        <translation>Push scan files</translation>
    </message>
    <message>
        <source>推扫描</source>
        <translation>Push scan</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>smallbubblesMsg</name>
    <message>
        <source>Dialog</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
</TS>
