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
        <translation>Двусторонний режим</translation>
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
</TS>
