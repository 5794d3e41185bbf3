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
    <name>dialogMessagebox</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示：</source>
        <translation>Уведомление:</translation>
    </message>
    <message>
        <source>3s</source>
        <translation>3 с</translation>
    </message>
</context>
<context>
    <name>dialogSearchDevice</name>
    <message>
        <source>查找设备</source>
        <translation>Поиск устройства</translation>
    </message>
    <message>
        <source>正在查找设备.....</source>
        <translation>Поиск устройств.....</translation>
    </message>
</context>
<context>
    <name>formDevice</name>
    <message>
        <source>Form</source>
        <translation>Добавление устройства</translation>
    </message>
    <message>
        <source>没有找到设备、是否手动添加设备.....</source>
        <translation>Устройство не найдено. Добавить устройство вручную?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>否</source>
        <translation>Нет</translation>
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
