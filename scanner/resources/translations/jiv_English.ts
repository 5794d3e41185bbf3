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
    <name>dialogMessagebox</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示：</source>
        <translation>Notice:</translation>
    </message>
    <message>
        <source>3s</source>
        <translation>3s</translation>
    </message>
</context>
<context>
    <name>dialogSearchDevice</name>
    <message>
        <source>查找设备</source>
        <translation>Find device</translation>
    </message>
    <message>
        <source>正在查找设备.....</source>
        <translation>Searching for devices.....</translation>
    </message>
</context>
<context>
    <name>formDevice</name>
    <message>
        <source>Form</source>
        <translation>Add device</translation>
    </message>
    <message>
        <source>没有找到设备、是否手动添加设备.....</source>
        <translation>No device found. Add a device manually?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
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
