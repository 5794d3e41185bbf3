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
    <name>setting</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source> 参数设置</source>
        <translation> Parameter settings</translation>
    </message>
    <message>
        <source>扫描参数设置</source>
        <translation>Scan settings</translation>
    </message>
    <message>
        <source>常用设置</source>
        <translation>Common settings</translation>
    </message>
    <message>
        <source>色彩模式</source>
        <translation>Color mode</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>彩色</source>
        <translation>color</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>grayscale</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>monochrome</translation>
    </message>
    <message>
        <source>原稿来源</source>
        <translation>Original source</translation>
    </message>
    <message>
        <source>玻璃台</source>
        <translation>platen</translation>
    </message>
    <message>
        <source>送稿器</source>
        <translation>feeder</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolution</translation>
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
        <translation>Original size</translation>
    </message>
    <message>
        <source>文件格式</source>
        <translation>File format</translation>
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
        <translation>encrypt Pdf</translation>
    </message>
    <message>
        <source>压缩pdf</source>
        <translation>compact Pdf</translation>
    </message>
    <message>
        <source>可搜索pdf</source>
        <translation>searchable Pdf</translation>
    </message>
    <message>
        <source>xps</source>
        <translation>xps</translation>
    </message>
    <message>
        <source>双面模式</source>
        <translation>Duplex mode</translation>
    </message>
    <message>
        <source>单面</source>
        <translation>simplex</translation>
    </message>
    <message>
        <source>双面</source>
        <translation>duplex</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Exposure mode</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>text</translation>
    </message>
    <message>
        <source>文本打印照片</source>
        <translation>text and printed photo</translation>
    </message>
    <message>
        <source>打印照片</source>
        <translation>printed photo</translation>
    </message>
    <message>
        <source>文本照片</source>
        <translation>text and photo</translation>
    </message>
    <message>
        <source>照片</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>曝光等级</source>
        <translation>Exposure level</translation>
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
        <translation>Special settings</translation>
    </message>
    <message>
        <source>压缩方式</source>
        <translation>Compression</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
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
        <translation>Compression ratio</translation>
    </message>
    <message>
        <source>低</source>
        <translation>low</translation>
    </message>
    <message>
        <source>中等</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>高</source>
        <translation>high</translation>
    </message>
    <message>
        <source>扫描模式</source>
        <translation>Scan mode</translation>
    </message>
    <message>
        <source>跳过空白页</source>
        <translation>skip blank page</translation>
    </message>
    <message>
        <source>翻页方向</source>
        <translation>Page turn</translation>
    </message>
    <message>
        <source>书本</source>
        <translation>book</translation>
    </message>
    <message>
        <source>便笺</source>
        <translation>tablet</translation>
    </message>
    <message>
        <source>平台连续扫描</source>
        <translation>Continuous platen scan</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
    <message>
        <source>原稿介质</source>
        <translation>Original medium</translation>
    </message>
    <message>
        <source>正常1</source>
        <translation>Normal 1</translation>
    </message>
    <message>
        <source>正常2</source>
        <translation>Normal 2</translation>
    </message>
    <message>
        <source>厚1</source>
        <translation>Thick 1</translation>
    </message>
    <message>
        <source>厚2</source>
        <translation>Thick 2</translation>
    </message>
    <message>
        <source>薄</source>
        <translation>Thin</translation>
    </message>
    <message>
        <source>pdf密码</source>
        <translation>PDF password</translation>
    </message>
    <message>
        <source>防止渗透</source>
        <translation>Bleed-through prevention</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>扫描文件命名规则</source>
        <translation>File naming</translation>
    </message>
    <message>
        <source>前缀</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>YYMMDD</source>
        <translation>YYMMDD</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;jpg照片才有流水号&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Only jpg pictures get a serial number&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>流水号(jpeg用)</source>
        <translation>Serial number (jpeg)</translation>
    </message>
    <message>
        <source>语言设置</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;重启生效&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Takes effect after a restart&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>English</translation>
    </message>
    <message>
        <source>俄文</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>(重启程序生效)</source>
        <translation>(after a restart)</translation>
    </message>
    <message>
        <source>皮肤</source>
        <translation>Skin</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>blue</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>red</translation>
    </message>
    <message>
        <source>推扫描</source>
        <translation>Push scan</translation>
    </message>
    <message>
        <source>开启推扫描功能(网络)</source>
        <translation>Enable push scan (network)</translation>
    </message>
    <message>
        <source>日志管理</source>
        <translation>Logs</translation>
    </message>
    <message>
        <source>生成日志(重启程序生效)</source>
        <translation>Write logs (after a restart)</translation>
    </message>
    <message>
        <source>日志导出</source>
        <translation>Export logs</translation>
    </message>
    <message>
        <source>pdf合成(jpeg)</source>
        <translation>Join into PDF (jpeg)</translation>
    </message>
    <message>
        <source>需合成的图片张数</source>
        <translation>Pictures to join</translation>
    </message>
    <message>
        <source>合成pdf</source>
        <translation>Make PDF</translation>
    </message>
    <message>
        <source>清空历史图片</source>
        <translation>Clear pictures</translation>
    </message>
    <message>
        <source>ID卡扫描</source>
        <translation>ID card scan</translation>
    </message>
    <message>
        <source>开启id卡扫描(玻璃平台)</source>
        <translation>Enable ID card scan (platen)</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>获得预览(a4)</source>
        <translation>Get preview (A4)</translation>
    </message>
    <message>
        <source>获取扫描范围</source>
        <translation>Take scan area</translation>
    </message>
    <message>
        <source>取消扫描范围</source>
        <translation>Cancel scan area</translation>
    </message>
    <message>
        <source>清空预览</source>
        <translation>Clear preview</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>测试管理</source>
        <translation>Test management</translation>
    </message>
    <message>
        <source>打开测试模式</source>
        <translation>Test mode on</translation>
    </message>
    <message>
        <source>检测区域边框设置</source>
        <translation>Test area border</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>红</source>
        <translation>red</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>blue</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>green</translation>
    </message>
    <message>
        <source>黑</source>
        <translation>black</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>获取测试模板图片</source>
        <translation>Load test template</translation>
    </message>
    <message>
        <source>获取检测区域</source>
        <translation>Take test area</translation>
    </message>
    <message>
        <source>获取不检测区域</source>
        <translation>Take excluded area</translation>
    </message>
    <message>
        <source>彩色正误差</source>
        <translation>Color tolerance +</translation>
    </message>
    <message>
        <source>彩色负误差</source>
        <translation>Color tolerance -</translation>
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
