<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LaunchArguments</name>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>未知选项“%1”</translation>
    </message>
    <message>
        <source>Usage: vantorel [OPTION]... [FILE]...
Turn screenshots into presentation pictures. Each FILE opens in a window of its own;
without a FILE one empty window opens.

  -h, --help     show this help and exit
  -v, --version  show the version and exit
  --             end of options: every later argument is a FILE
</source>
        <translation>用法：vantorel [选项]... [文件]...
把截图制作成演示图片。每个文件在各自的窗口中打开；
不指定文件时打开一个空窗口。

  -h, --help     显示此帮助并退出
  -v, --version  显示版本并退出
  --             选项结束：之后的每个参数都是文件
</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>是一个文件夹</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>权限不足</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>文件过大</translation>
    </message>
    <message>
        <source>not an image that can be opened</source>
        <translation>不是可以打开的图像</translation>
    </message>
    <message>
        <source>Try &apos;vantorel --help&apos; for more information.
</source>
        <translation>请尝试执行“vantorel --help”了解更多信息。
</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Images (%1)</source>
        <translation>图像 (%1)</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG 图像 (*.png)</translation>
    </message>
    <message>
        <source>Replace File</source>
        <translation>替换文件</translation>
    </message>
    <message>
        <source>“%1” already exists. Do you want to replace it?</source>
        <translation>“%1”已存在。要替换它吗？</translation>
    </message>
</context>
<context>
    <name>vantorel::ContentView</name>
    <message>
        <source>Kelvessa</source>
        <translation>Kelvessa</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>More Toolbar Items</source>
        <translation>更多工具</translation>
    </message>
    <message>
        <source>Controls</source>
        <translation>控制面板</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Replace Screenshot</source>
        <translation>替换截图</translation>
    </message>
    <message>
        <source>Import Screenshot</source>
        <translation>导入截图</translation>
    </message>
    <message>
        <source>Take Screenshot</source>
        <translation>截取屏幕</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>新建窗口(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Import…</source>
        <translation>导入(&amp;I)…</translation>
    </message>
    <message>
        <source>&amp;Take Screenshot</source>
        <translation>截取屏幕(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Export PNG…</source>
        <translation>导出 PNG(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>关闭窗口(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Reset to &amp;Defaults</source>
        <translation>恢复默认设置(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Remove Screenshot</source>
        <translation>移除截图(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>Preview as &amp;Exported</source>
        <translation>按导出效果预览(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About Kelvessa</source>
        <translation>关于 Kelvessa(&amp;A)</translation>
    </message>
    <message>
        <source>About Kelvessa</source>
        <translation>关于 Kelvessa</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Kelvessa %1&lt;/h3&gt;&lt;p&gt;Compose, polish, export.&lt;/p&gt;&lt;p&gt;Turns a screenshot into a presentation picture.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Kelvessa %1&lt;/h3&gt;&lt;p&gt;构图、润色、导出。&lt;/p&gt;&lt;p&gt;把截图制作成演示图片。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Compose, polish, export.</source>
        <translation>构图、润色、导出。</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>预设</translation>
    </message>
    <message>
        <source>Light bloom</source>
        <translation>光晕</translation>
    </message>
    <message>
        <source>Border</source>
        <translation>边框</translation>
    </message>
    <message>
        <source>Title bar</source>
        <translation>标题栏</translation>
    </message>
    <message>
        <source>Auto-import screenshots</source>
        <translation>自动导入截图</translation>
    </message>
    <message>
        <source>Uses the system screenshot flow and watches your Desktop for new screenshot files.</source>
        <translation>使用系统截图功能，并监视桌面上的新截图文件。</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>导出 PNG</translation>
    </message>
    <message>
        <source>Remove Screenshot</source>
        <translation>移除截图</translation>
    </message>
</context>
<context>
    <name>vantorel::PreviewArea</name>
    <message>
        <source>Import Screenshot</source>
        <translation>导入截图</translation>
    </message>
</context>
</TS>
