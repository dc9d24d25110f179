<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LaunchArguments</name>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>Usage: vantorel [OPTION]... [FILE]...
Turn screenshots into presentation pictures. Each FILE opens in a window of its own;
without a FILE one empty window opens.

  -h, --help     show this help and exit
  -v, --version  show the version and exit
  --             end of options: every later argument is a FILE
</source>
        <translation>Aufruf: vantorel [OPTION]... [DATEI]...
Macht aus Bildschirmfotos Präsentationsbilder. Jede DATEI öffnet sich in einem eigenen
Fenster; ohne DATEI öffnet sich ein leeres Fenster.

  -h, --help     diese Hilfe zeigen und beenden
  -v, --version  die Version zeigen und beenden
  --             Ende der Optionen: jedes weitere Argument ist eine DATEI
</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>ist ein Ordner</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>zu groß</translation>
    </message>
    <message>
        <source>not an image that can be opened</source>
        <translation>kein Bild, das sich öffnen lässt</translation>
    </message>
    <message>
        <source>Try &apos;vantorel --help&apos; for more information.
</source>
        <translation>„vantorel --help“ gibt weitere Informationen.
</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Images (%1)</source>
        <translation>Bilder (%1)</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG-Bild (*.png)</translation>
    </message>
    <message>
        <source>Replace File</source>
        <translation>Datei ersetzen</translation>
    </message>
    <message>
        <source>“%1” already exists. Do you want to replace it?</source>
        <translation>„%1“ ist bereits vorhanden. Möchten Sie die Datei ersetzen?</translation>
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
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>More Toolbar Items</source>
        <translation>Weitere Werkzeuge</translation>
    </message>
    <message>
        <source>Controls</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Replace Screenshot</source>
        <translation>Bildschirmfoto ersetzen</translation>
    </message>
    <message>
        <source>Import Screenshot</source>
        <translation>Bildschirmfoto importieren</translation>
    </message>
    <message>
        <source>Take Screenshot</source>
        <translation>Bildschirmfoto aufnehmen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>&amp;Neues Fenster</translation>
    </message>
    <message>
        <source>&amp;Import…</source>
        <translation>&amp;Importieren …</translation>
    </message>
    <message>
        <source>&amp;Take Screenshot</source>
        <translation>Bildschirmfoto &amp;aufnehmen</translation>
    </message>
    <message>
        <source>&amp;Export PNG…</source>
        <translation>PNG &amp;exportieren …</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>Fenster &amp;schließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>Reset to &amp;Defaults</source>
        <translation>&amp;Standardwerte wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Remove Screenshot</source>
        <translation>Bildschirmfoto ent&amp;fernen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Preview as &amp;Exported</source>
        <translation>Vorschau wie &amp;exportiert</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Kelvessa</source>
        <translation>&amp;Über Kelvessa</translation>
    </message>
    <message>
        <source>About Kelvessa</source>
        <translation>Über Kelvessa</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Kelvessa %1&lt;/h3&gt;&lt;p&gt;Compose, polish, export.&lt;/p&gt;&lt;p&gt;Turns a screenshot into a presentation picture.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Kelvessa %1&lt;/h3&gt;&lt;p&gt;Komponieren, verfeinern, exportieren.&lt;/p&gt;&lt;p&gt;Macht aus einem Bildschirmfoto ein Präsentationsbild.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Compose, polish, export.</source>
        <translation>Komponieren, verfeinern, exportieren.</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Vorlage</translation>
    </message>
    <message>
        <source>Light bloom</source>
        <translation>Lichtschein</translation>
    </message>
    <message>
        <source>Border</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>Title bar</source>
        <translation>Titelleiste</translation>
    </message>
    <message>
        <source>Auto-import screenshots</source>
        <translation>Automatisch importieren</translation>
    </message>
    <message>
        <source>Uses the system screenshot flow and watches your Desktop for new screenshot files.</source>
        <translation>Nutzt die Bildschirmfoto-Funktion des Systems und überwacht Ihren Schreibtisch auf neue Bildschirmfotos.</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>PNG exportieren</translation>
    </message>
    <message>
        <source>Remove Screenshot</source>
        <translation>Bildschirmfoto entfernen</translation>
    </message>
</context>
<context>
    <name>vantorel::PreviewArea</name>
    <message>
        <source>Import Screenshot</source>
        <translation>Bildschirmfoto importieren</translation>
    </message>
</context>
</TS>
