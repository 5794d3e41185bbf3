<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
        <message>
        <source>扫描客户端</source>
        <translation>Клиент сканирования</translation>
    </message>
    <message>
        <source>扫描仪</source>
        <translation>Сканер</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;参数设置&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Настройка параметров&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;选择配置文件&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Выбрать файл конфигурации&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;保存配置文件&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Сохранить файл конфигурации&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;ofd&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;ofd&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>ofd</source>
        <translation>ofd</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;纸张需正向放置、先扫描生成jpeg 或者 tiff&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Положите бумагу лицевой стороной, сначала отсканируйте в jpeg или tiff&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>ocr</source>
        <translation>ocr</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;保存图片&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Сохранить изображения&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;打开图片&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Открыть изображения&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;清空图片&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Очистить изображения&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>扫描图像展示区</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>缩放：00.00%</source>
        <translation>Масштаб: 00.00%</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;向左旋转&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Повернуть влево&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;向右旋转&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Повернуть вправо&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;复位&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Сброс&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;亮度&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Яркость&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt;&quot;&gt;亮度&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt;&quot;&gt;Яркость&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;亮度调节&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Регулировка яркости&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;对比度&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Контраст&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt;&quot;&gt;对比度&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt;&quot;&gt;Контраст&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;对比度调节&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Регулировка контраста&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>图片属性</source>
        <translation>Свойства изображения</translation>
    </message>
    <message>
        <source>属性1</source>
        <translation>Свойства 1</translation>
    </message>
    <message>
        <source>图片缩略图</source>
        <translation>Миниатюры</translation>
    </message>
    <message>
        <source>图片扫描</source>
        <translation>Сканирование изображений</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;图片导出路径&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Папка для изображений&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:9pt;&quot;&gt;扫描&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:9pt;&quot;&gt;Сканирование&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Сканирование</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;取消扫描&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Отмена сканирования&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>取消扫描</source>
        <translation>Отмена сканирования</translation>
    </message>
    <message>
        <source>扫描状态查看</source>
        <translation>Состояние сканирования</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Agency FB&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;宋体&apos;;&quot;&gt;原稿尺寸:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Agency FB&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;宋体&apos;;&quot;&gt;Размер оригинала:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>设备状态:</source>
        <translation>Состояние устройства:</translation>
    </message>
    <message>
        <source>故障状态:</source>
        <translation>Ошибки:</translation>
    </message>
    <message>
        <source>墨盒状态:</source>
        <translation>Картриджи:</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Agency FB&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p align=&quot;justify&quot; style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;纸盒状态:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Agency FB&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p align=&quot;justify&quot; style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;Лотки:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>扫描设置</source>
        <translation>Настройки сканирования</translation>
    </message>
    <message>
        <source>端口(切换扫描仪)</source>
        <translation>Порт (сменить сканер)</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>关于扫描客户端</source>
        <translation>О клиенте сканирования</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Панель инструментов</translation>
    </message>
    <message>
        <source>状态栏</source>
        <translation>Строка состояния</translation>
    </message>
    <message>
        <source>扫描参数保存</source>
        <translation>Сохранить параметры сканирования</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Открыть изображения</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Сохранить изображения</translation>
    </message>
    <message>
        <source>扫描参数模板选择</source>
        <translation>Выбрать шаблон параметров</translation>
    </message>
    <message>
        <source>默认扫描参数读取</source>
        <translation>Загрузить параметры по умолчанию</translation>
    </message>
    <message>
        <source>ofd导出</source>
        <translation>Экспорт ofd</translation>
    </message>
    <message>
        <source>双层检索文件导出</source>
        <translation>Экспорт файла с текстовым слоем</translation>
    </message>
    <message>
        <source>腐蚀</source>
        <translation>Эрозия</translation>
    </message>
    <message>
        <source>膨胀</source>
        <translation>Дилатация</translation>
    </message>
    <message>
        <source>加噪点</source>
        <translation>Добавить шум</translation>
    </message>
    <message>
        <source>灰度处理</source>
        <translation>Оттенки серого</translation>
    </message>
    <message>
        <source>二值图</source>
        <translation>Чёрно-белое</translation>
    </message>
    <message>
        <source>背景切换</source>
        <translation>Сменить фон</translation>
    </message>
    <message>
        <source>去色</source>
        <translation>Обесцветить</translation>
    </message>
    <message>
        <source>羽化</source>
        <translation>Растушёвка</translation>
    </message>
    <message>
        <source>反色</source>
        <translation>Инверсия</translation>
    </message>
    <message>
        <source>色调曲线</source>
        <translation>Тоновая кривая</translation>
    </message>
    <message>
        <source>色彩校正</source>
        <translation>Цветокоррекция</translation>
    </message>
    <message>
        <source>去网纹</source>
        <translation>Удаление муара</translation>
    </message>
    <message>
        <source>清空图片</source>
        <translation>Очистить изображения</translation>
    </message>
    <message>
        <source>open image file</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>Image files(*.ini);;All files (*.*)</source>
        <translation>Файлы конфигурации (*.ini);;Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Image files(*.bmp *.jpg *.jpeg *.pbm *.pgm *.png *.ppm *.xbm *.xpm *.tiff *.tif);;All files (*.*)</source>
        <translation>Файлы изображений(*.bmp *.jpg *.jpeg *.pbm *.pgm *.png *.ppm *.xbm *.xpm *.tiff *.tif);;Все файлы (*.*)</translation>
    </message>
    <message>
        <source>_%1</source>
        <translation>_%1</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
</context>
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
    <name>appStartup</name>
    <message>
        <source>无法使用 %1 中本程序的专用文件夹（%2）。</source>
        <translation>Невозможно использовать личную папку программы в %1 (%2).</translation>
    </message>
    <message>
        <source>再次启动时不会发现本程序。</source>
        <translation>Повторный запуск не обнаружит эту программу.</translation>
    </message>
    <message>
        <source>日志只输出到控制台。</source>
        <translation>Журнал выводится только в консоль.</translation>
    </message>
    <message>
        <source>无法让正在运行的扫描客户端关闭，本次启动结束。</source>
        <translation>Не удалось попросить работающий клиент сканирования закрыться; этот запуск завершается.</translation>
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
    <name>listDevice</name>
    <message>
        <source>设备列表</source>
        <translation>Список устройств</translation>
    </message>
    <message>
        <source>清空显示设备</source>
        <translation>Очистить список</translation>
    </message>
    <message>
        <source>查找设备</source>
        <translation>Найти устройства</translation>
    </message>
    <message>
        <source>清除历史设备</source>
        <translation>Очистить историю</translation>
    </message>
    <message>
        <source>选定(默认第一个设备)</source>
        <translation>Выбрать (по умолчанию первое)</translation>
    </message>
    <message>
        <source>手动新增Ip</source>
        <translation>Добавить IP вручную</translation>
    </message>
</context>
<context>
    <name>setting</name>
    <message>
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source> 参数设置</source>
        <translation> Настройка параметров</translation>
    </message>
    <message>
        <source>扫描参数设置</source>
        <translation>Параметры сканирования</translation>
    </message>
    <message>
        <source>常用设置</source>
        <translation>Общие настройки</translation>
    </message>
    <message>
        <source>色彩模式</source>
        <translation>Цветовой режим</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>彩色</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Степень серого</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Чёрно - белый</translation>
    </message>
    <message>
        <source>原稿来源</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>玻璃台</source>
        <translation>Планшет</translation>
    </message>
    <message>
        <source>送稿器</source>
        <translation>Автоподатчик</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Разрешение</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>150</source>
        <translation>150</translation>
    </message>
    <message>
        <source>200</source>
        <translation>200</translation>
    </message>
    <message>
        <source>300</source>
        <translation>300</translation>
    </message>
    <message>
        <source>400</source>
        <translation>400</translation>
    </message>
    <message>
        <source>600</source>
        <translation>600</translation>
    </message>
    <message>
        <source>原稿尺寸</source>
        <translation>Размер оригинала</translation>
    </message>
    <message>
        <source>文件格式</source>
        <translation>Формат файла</translation>
    </message>
    <message>
        <source>pdf</source>
        <translation>pdf</translation>
    </message>
    <message>
        <source>jpeg</source>
        <translation>jpeg</translation>
    </message>
    <message>
        <source>tiff</source>
        <translation>tiff</translation>
    </message>
    <message>
        <source>pdfa</source>
        <translation>pdfa</translation>
    </message>
    <message>
        <source>加密pdf</source>
        <translation>Шифрование Pdf</translation>
    </message>
    <message>
        <source>压缩pdf</source>
        <translation>Сжатие Pdf</translation>
    </message>
    <message>
        <source>可搜索pdf</source>
        <translation>Поиск Pdf</translation>
    </message>
    <message>
        <source>xps</source>
        <translation>xps</translation>
    </message>
    <message>
        <source>双面模式</source>
        <translation>Дуплекс</translation>
    </message>
    <message>
        <source>单面</source>
        <translation>Односторонний</translation>
    </message>
    <message>
        <source>双面</source>
        <translation>Двусторонний</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Режим экспозиции</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>文本打印照片</source>
        <translation>Текст и печатное фото</translation>
    </message>
    <message>
        <source>打印照片</source>
        <translation>Печатное фото</translation>
    </message>
    <message>
        <source>文本照片</source>
        <translation>Текст и фото</translation>
    </message>
    <message>
        <source>照片</source>
        <translation>Фото</translation>
    </message>
    <message>
        <source>曝光等级</source>
        <translation>Уровень экспозиции</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>特殊设置</source>
        <translation>Особые настройки</translation>
    </message>
    <message>
        <source>压缩方式</source>
        <translation>Сжатие</translation>
    </message>
    <message>
        <source>无</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>mh</source>
        <translation>mh</translation>
    </message>
    <message>
        <source>mmr</source>
        <translation>mmr</translation>
    </message>
    <message>
        <source>压缩率</source>
        <translation>Степень сжатия</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Низкая</translation>
    </message>
    <message>
        <source>中等</source>
        <translation>Средняя</translation>
    </message>
    <message>
        <source>高</source>
        <translation>Высокая</translation>
    </message>
    <message>
        <source>扫描模式</source>
        <translation>Режим сканирования</translation>
    </message>
    <message>
        <source>跳过空白页</source>
        <translation>Пропустить пустую страницу</translation>
    </message>
    <message>
        <source>翻页方向</source>
        <translation>Переплёт</translation>
    </message>
    <message>
        <source>书本</source>
        <translation>Книга</translation>
    </message>
    <message>
        <source>便笺</source>
        <translation>Блокнот</translation>
    </message>
    <message>
        <source>平台连续扫描</source>
        <translation>Серия с планшета</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>否</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>原稿介质</source>
        <translation>Тип бумаги</translation>
    </message>
    <message>
        <source>正常1</source>
        <translation>Обычная 1</translation>
    </message>
    <message>
        <source>正常2</source>
        <translation>Обычная 2</translation>
    </message>
    <message>
        <source>厚1</source>
        <translation>Плотная 1</translation>
    </message>
    <message>
        <source>厚2</source>
        <translation>Плотная 2</translation>
    </message>
    <message>
        <source>薄</source>
        <translation>Тонкая</translation>
    </message>
    <message>
        <source>pdf密码</source>
        <translation>Пароль PDF</translation>
    </message>
    <message>
        <source>防止渗透</source>
        <translation>Против просвечивания</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Системные настройки</translation>
    </message>
    <message>
        <source>扫描文件命名规则</source>
        <translation>Имена файлов</translation>
    </message>
    <message>
        <source>前缀</source>
        <translation>Префикс</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>YYMMDD</source>
        <translation>YYMMDD</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;jpg照片才有流水号&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Порядковый номер есть только у jpg&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>流水号(jpeg用)</source>
        <translation>Номер (для jpeg)</translation>
    </message>
    <message>
        <source>语言设置</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;重启生效&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Действует после перезапуска&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Китайский</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>俄文</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>(重启程序生效)</source>
        <translation>(после перезапуска)</translation>
    </message>
    <message>
        <source>皮肤</source>
        <translation>Оформление</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Синий</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Красный</translation>
    </message>
    <message>
        <source>推扫描</source>
        <translation>Push-сканирование</translation>
    </message>
    <message>
        <source>开启推扫描功能(网络)</source>
        <translation>Включить push-сканирование (сеть)</translation>
    </message>
    <message>
        <source>日志管理</source>
        <translation>Журнал</translation>
    </message>
    <message>
        <source>生成日志(重启程序生效)</source>
        <translation>Вести журнал (после перезапуска)</translation>
    </message>
    <message>
        <source>日志导出</source>
        <translation>Экспорт журнала</translation>
    </message>
    <message>
        <source>pdf合成(jpeg)</source>
        <translation>Объединение в PDF (jpeg)</translation>
    </message>
    <message>
        <source>需合成的图片张数</source>
        <translation>Число изображений</translation>
    </message>
    <message>
        <source>合成pdf</source>
        <translation>Создать PDF</translation>
    </message>
    <message>
        <source>清空历史图片</source>
        <translation>Удалить изображения</translation>
    </message>
    <message>
        <source>ID卡扫描</source>
        <translation>Сканирование ID-карты</translation>
    </message>
    <message>
        <source>开启id卡扫描(玻璃平台)</source>
        <translation>Сканировать ID-карту (планшет)</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>获得预览(a4)</source>
        <translation>Просмотр (A4)</translation>
    </message>
    <message>
        <source>获取扫描范围</source>
        <translation>Взять область</translation>
    </message>
    <message>
        <source>取消扫描范围</source>
        <translation>Отменить область</translation>
    </message>
    <message>
        <source>清空预览</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Тест</translation>
    </message>
    <message>
        <source>测试管理</source>
        <translation>Управление тестом</translation>
    </message>
    <message>
        <source>打开测试模式</source>
        <translation>Режим теста</translation>
    </message>
    <message>
        <source>检测区域边框设置</source>
        <translation>Рамка области проверки</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>红</source>
        <translation>Красный</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>Синий</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>Зелёный</translation>
    </message>
    <message>
        <source>黑</source>
        <translation>Чёрный</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Сверху</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Снизу</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Слева</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Справа</translation>
    </message>
    <message>
        <source>获取测试模板图片</source>
        <translation>Загрузить шаблон</translation>
    </message>
    <message>
        <source>获取检测区域</source>
        <translation>Взять область проверки</translation>
    </message>
    <message>
        <source>获取不检测区域</source>
        <translation>Исключить область</translation>
    </message>
    <message>
        <source>彩色正误差</source>
        <translation>Допуск цвета +</translation>
    </message>
    <message>
        <source>彩色负误差</source>
        <translation>Допуск цвета -</translation>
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
<context>
    <name>tiffCovert</name>
        <message>
        <source>write File</source>
        <translation>Запись файла</translation>
    </message>
    <message>
        <source>Cannot open file:
%1</source>
        <translation>Не удалось открыть файл:
%1</translation>
    </message>
</context>
<context>
    <name>formPortChoose</name>
    <message>
        <source>端口</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>端口(选择扫描仪设备)</source>
        <translation>Порт (выбор сканера)</translation>
    </message>
    <message>
        <source>使用本地usb端口</source>
        <translation>Использовать локальный порт USB</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>自动搜索扫描仪</source>
        <translation>Искать сканеры автоматически</translation>
    </message>
    <message>
        <source>指定扫描仪ip</source>
        <translation>IP-адрес сканера</translation>
    </message>
    <message>
        <source>查找设备</source>
        <translation>Найти устройство</translation>
    </message>
    <message>
        <source>确定(选定设备)</source>
        <translation>ОК (выбрать устройство)</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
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
    <name>formScanContiue</name>
    <message>
        <source>继续扫描</source>
        <translation>Продолжить сканирование</translation>
    </message>
    <message>
        <source>(重新放入纸张)继续扫描</source>
        <translation>(Вложите лист) Продолжить</translation>
    </message>
    <message>
        <source>玻璃平台是否继续扫描...........</source>
        <translation>Продолжить сканирование со стекла?</translation>
    </message>
    <message>
        <source>完成扫描</source>
        <translation>Завершить</translation>
    </message>
</context>
<context>
    <name>formScanTest</name>
    <message>
        <source>测试结果</source>
        <translation>Результат теста</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ок</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
</context>
<context>
    <name>formScanTips</name>
    <message>
        <source>扫描</source>
        <translation>Сканирование</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Подсказка</translation>
    </message>
    <message>
        <source>tips....</source>
        <translation>tips....</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Подтвердить</translation>
    </message>
</context>
</TS>
