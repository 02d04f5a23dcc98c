<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>kestrune::ConnectionCard</name>
    <message>
        <source>alert above %1 ms</source>
        <translation>Warnung über %1 ms</translation>
    </message>
</context>
<context>
    <name>kestrune::DashboardModel</name>
    <message>
        <source>Temperatures refresh every 2 seconds, connection every 30 seconds. Sensor names are community-mapped from SMC key codes and are approximate on M5 chips; the key code is shown beside each sensor.</source>
        <translation>Temperaturen werden alle 2 Sekunden aktualisiert, die Verbindung alle 30 Sekunden. Die Sensornamen sind von der Community aus SMC-Schlüsselcodes zugeordnet und auf M5-Chips nur ungefähr; der Schlüsselcode steht neben jedem Sensor.</translation>
    </message>
    <message>
        <source>Temperatures refresh every 2 seconds, connection every 30 seconds. Sensor names are the ones the Linux hardware-monitoring drivers give (as renamed by sensors.conf, if it does); the key shown beside each sensor is Kestrune&apos;s own.</source>
        <translation>Temperaturen werden alle 2 Sekunden aktualisiert, die Verbindung alle 30 Sekunden. Die Sensornamen sind die der Linux-Treiber für die Hardwareüberwachung (umbenannt durch sensors.conf, falls es das tut); der Schlüssel neben jedem Sensor ist Kestrunes eigener.</translation>
    </message>
    <message>
        <source>Temperatures refresh every 2 seconds, connection every 30 seconds. Sensors the controller reports under its own key codes have community-mapped names; the others carry the names the Linux hardware-monitoring drivers give, beside a key of Kestrune&apos;s own.</source>
        <translation>Temperaturen werden alle 2 Sekunden aktualisiert, die Verbindung alle 30 Sekunden. Sensoren, die der Controller unter eigenen Schlüsselcodes meldet, tragen von der Community zugeordnete Namen; die übrigen tragen die Namen der Linux-Treiber für die Hardwareüberwachung, neben einem eigenen Schlüssel von Kestrune.</translation>
    </message>
    <message>
        <source>Whole system power</source>
        <translation>Leistung des ganzen Systems</translation>
    </message>
    <message>
        <source>%1 %2 thermals</source>
        <translation>%1 %2 – Temperaturen</translation>
    </message>
    <message>
        <source>Kestrune for Mac</source>
        <translation>Kestrune für Mac</translation>
    </message>
</context>
<context>
    <name>kestrune::DashboardView</name>
    <message>
        <source>Checked %1</source>
        <translation>Geprüft %1</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Settings (%1)</source>
        <translation>Einstellungen (%1)</translation>
    </message>
    <message>
        <source>Settings are not saved (%1); changes last until Kestrune quits.</source>
        <translation>Einstellungen werden nicht gespeichert (%1); Änderungen gelten, bis Kestrune beendet wird.</translation>
    </message>
</context>
<context>
    <name>kestrune::GroupList</name>
    <message>
        <source>%1 (hidden)</source>
        <translation>%1 (ausgeblendet)</translation>
    </message>
    <message>
        <source>Pin %1, %2</source>
        <translation>%1 anheften, %2</translation>
    </message>
    <message>
        <source>Rename Sensor</source>
        <translation>Sensor umbenennen</translation>
    </message>
    <message>
        <source>Name for “%1” (leave empty for this one):</source>
        <translation>Name für „%1“ (leer lassen für diesen):</translation>
    </message>
    <message>
        <source>A sensor&apos;s name is one line of at most 64 characters, and at most 512 sensors can have one.</source>
        <translation>Der Name eines Sensors ist eine Zeile aus höchstens 64 Zeichen, und höchstens 512 Sensoren können einen haben.</translation>
    </message>
    <message>
        <source>Alert Below</source>
        <translation>Warnung darunter</translation>
    </message>
    <message>
        <source>Tell me when it turns slower than (rpm):</source>
        <translation>Melden, wenn er sich langsamer dreht als (U/min):</translation>
    </message>
    <message>
        <source>Alert Above</source>
        <translation>Warnung darüber</translation>
    </message>
    <message>
        <source>Tell me when it reaches (%1):</source>
        <translation>Melden, wenn er erreicht (%1):</translation>
    </message>
    <message>
        <source>At most 512 sensors can have an alert of their own.</source>
        <translation>Höchstens 512 Sensoren können eine eigene Warnung haben.</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Umbenennen…</translation>
    </message>
    <message>
        <source>Alert below…</source>
        <translation>Warnung darunter…</translation>
    </message>
    <message>
        <source>No alert</source>
        <translation>Keine Warnung</translation>
    </message>
    <message>
        <source>Show Sensor</source>
        <translation>Sensor einblenden</translation>
    </message>
    <message>
        <source>Hide Sensor</source>
        <translation>Sensor ausblenden</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>In der Menüleiste zeigen</translation>
    </message>
    <message>
        <source>Alert above…</source>
        <translation>Warnung darüber…</translation>
    </message>
</context>
<context>
    <name>kestrune::HistoryChart</name>
    <message>
        <source>Last 10 minutes</source>
        <translation>Letzte 10 Minuten</translation>
    </message>
    <message>
        <source>Temperature history; x: Time, y: %1, series: Sensor</source>
        <translation>Temperaturverlauf; x: Zeit, y: %1, Reihen: Sensoren</translation>
    </message>
</context>
<context>
    <name>kestrune::HistoryPanel</name>
    <message>
        <source>10 min</source>
        <translation>10 Min.</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 Std.</translation>
    </message>
    <message>
        <source>24 h</source>
        <translation>24 Std.</translation>
    </message>
    <message>
        <source>7 d</source>
        <translation>7 T.</translation>
    </message>
    <message>
        <source>30 d</source>
        <translation>30 T.</translation>
    </message>
    <message>
        <source>Show %1</source>
        <translation>%1 zeigen</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Save the shown range as CSV</source>
        <translation>Den gezeigten Zeitraum als CSV speichern</translation>
    </message>
    <message>
        <source>Export history</source>
        <translation>Verlauf exportieren</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Temperature history; x: Time, y: %1, series: Sensor, mean with minimum and maximum</source>
        <translation>Temperaturverlauf; x: Zeit, y: %1, Reihen: Sensoren, Mittel mit Minimum und Maximum</translation>
    </message>
    <message>
        <source>Last 10 minutes</source>
        <translation>Letzte 10 Minuten</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Letzte Stunde</translation>
    </message>
    <message>
        <source>Last 24 hours</source>
        <translation>Letzte 24 Stunden</translation>
    </message>
    <message>
        <source>Last 7 days</source>
        <translation>Letzte 7 Tage</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>Letzte 30 Tage</translation>
    </message>
    <message>
        <source>Collecting since %1; the rest of the range fills in as Kestrune keeps running.</source>
        <translation>Aufzeichnung seit %1; der Rest des Zeitraums füllt sich, solange Kestrune läuft.</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Gespeichert unter %1</translation>
    </message>
    <message>
        <source>Not saved: could not write %1</source>
        <translation>Nicht gespeichert: %1 konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>kestrune::KestruneMacApp</name>
    <message>
        <source>No terminal application could be started to run the update. Run it from a terminal yourself:
%1</source>
        <translation>Es konnte kein Terminalprogramm gestartet werden, um die Aktualisierung auszuführen. Führen Sie sie selbst in einem Terminal aus:
%1</translation>
    </message>
</context>
<context>
    <name>kestrune::MenuPanel</name>
    <message>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Open dashboard</source>
        <translation>Übersicht öffnen</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Update from GitHub</source>
        <translation>Von GitHub aktualisieren</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>What the menu bar shows</source>
        <translation>Was die Menüleiste zeigt</translation>
    </message>
    <message>
        <source>Open at login</source>
        <translation>Bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>Quit Kestrune</source>
        <translation>Kestrune beenden</translation>
    </message>
</context>
<context>
    <name>kestrune::MenuPanelModel</name>
    <message>
        <source>Temperature only</source>
        <translation>Nur Temperatur</translation>
    </message>
    <message>
        <source>Icon only</source>
        <translation>Nur Symbol</translation>
    </message>
    <message>
        <source>Temperature and latency</source>
        <translation>Temperatur und Latenz</translation>
    </message>
    <message>
        <source>Measuring connection...</source>
        <translation>Verbindung wird gemessen …</translation>
    </message>
    <message>
        <source>%1 rpm, stopped</source>
        <translation>%1 U/min, steht</translation>
    </message>
    <message>
        <source>%1 rpm</source>
        <translation>%1 U/min</translation>
    </message>
    <message>
        <source>%1 rpm, %2%</source>
        <translation>%1 U/min, %2 %</translation>
    </message>
</context>
<context>
    <name>kestrune::OutageList</name>
    <message>
        <source>No outage in the last 7 days</source>
        <translation>Kein Ausfall in den letzten 7 Tagen</translation>
    </message>
    <message>
        <source>Last outage: %1</source>
        <translation>Letzter Ausfall: %1</translation>
    </message>
    <message>
        <source>%1, %2 so far, %3</source>
        <translation>%1, bisher %2, %3</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>no link</source>
        <translation>keine Verbindung</translation>
    </message>
</context>
<context>
    <name>kestrune::SchematicAccessible</name>
    <message>
        <source>Schematic of the machine</source>
        <translation>Schema des Rechners</translation>
    </message>
    <message>
        <source>no reading</source>
        <translation>kein Messwert</translation>
    </message>
    <message>
        <source>asleep</source>
        <translation>schläft</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Akku</translation>
    </message>
</context>
<context>
    <name>kestrune::SchematicView</name>
    <message>
        <source>Rear, display hinge side</source>
        <translation>Hinten, Seite des Displayscharniers</translation>
    </message>
    <message>
        <source>Front, palm rest side</source>
        <translation>Vorne, Seite der Handballenauflage</translation>
    </message>
    <message>
        <source>Logic board</source>
        <translation>Hauptplatine</translation>
    </message>
    <message>
        <source>Trackpad above</source>
        <translation>Trackpad darüber</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Akku</translation>
    </message>
    <message>
        <source>Rear, ports side</source>
        <translation>Hinten, Seite der Anschlüsse</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Vorne</translation>
    </message>
    <message>
        <source>Motherboard</source>
        <translation>Mainboard</translation>
    </message>
    <message>
        <source>Drives: no sensor</source>
        <translation>Laufwerke: kein Sensor</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Laufwerke</translation>
    </message>
    <message>
        <source>No fans listed</source>
        <translation>Keine Lüfter aufgeführt</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Kühl</translation>
    </message>
    <message>
        <source>Hot</source>
        <translation>Heiß</translation>
    </message>
    <message>
        <source>Schematic, not to scale. Fan rings show speed as a share of each fan&apos;s maximum.</source>
        <translation>Schema, nicht maßstabsgetreu. Die Lüfterringe zeigen die Drehzahl als Anteil am Höchstwert des Lüfters.</translation>
    </message>
    <message>
        <source>no reading</source>
        <translation>kein Messwert</translation>
    </message>
    <message>
        <source>rpm</source>
        <translation>U/min</translation>
    </message>
    <message>
        <source>% of max</source>
        <translation>% vom Maximum</translation>
    </message>
    <message>
        <source>SSD</source>
        <translation>SSD</translation>
    </message>
    <message>
        <source>No battery sensors found</source>
        <translation>Keine Akkusensoren gefunden</translation>
    </message>
    <message>
        <source>Fan %1</source>
        <translation>Lüfter %1</translation>
    </message>
    <message>
        <source>rpm, %1% of max</source>
        <translation>U/min, %1 % vom Maximum</translation>
    </message>
    <message>
        <source>peak %1</source>
        <translation>Spitze %1</translation>
    </message>
    <message>
        <source>%1 avg</source>
        <translation>%1 Mittel</translation>
    </message>
    <message>
        <source>%1, keep under %2 for battery health</source>
        <translation>%1, für die Akkugesundheit unter %2 halten</translation>
    </message>
    <message>
        <source>+%1 drives</source>
        <translation>+%1 Laufwerke</translation>
    </message>
    <message>
        <source>+%1 fans</source>
        <translation>+%1 Lüfter</translation>
    </message>
    <message>
        <source>%1 chip</source>
        <translation>%1-Chip</translation>
    </message>
</context>
<context>
    <name>kestrune::SensorsSection</name>
    <message>
        <source>All temperature sensors</source>
        <translation>Alle Temperatursensoren</translation>
    </message>
    <message>
        <source>Reading sensors</source>
        <translation>Sensoren werden gelesen</translation>
    </message>
    <message>
        <source>%1 live sensors. Tick to plot on the chart (up to %2).</source>
        <translation>%1 aktive Sensoren. Zum Einzeichnen ins Diagramm ankreuzen (bis zu %2).</translation>
    </message>
    <message>
        <source>Hide %1 hidden sensor</source>
        <translation>%1 ausgeblendeten Sensor verbergen</translation>
    </message>
    <message>
        <source>Show %1 hidden sensor</source>
        <translation>%1 ausgeblendeten Sensor zeigen</translation>
    </message>
    <message>
        <source>Hide %1 hidden sensors</source>
        <translation>%1 ausgeblendete Sensoren verbergen</translation>
    </message>
    <message>
        <source>Show %1 hidden sensors</source>
        <translation>%1 ausgeblendete Sensoren zeigen</translation>
    </message>
    <message>
        <source>Fans</source>
        <translation>Lüfter</translation>
    </message>
    <message>
        <source>read %1 s ago</source>
        <translation>vor %1 s gelesen</translation>
    </message>
    <message>
        <source>read %1 min ago</source>
        <translation>vor %1 min gelesen</translation>
    </message>
    <message>
        <source>read %1 h ago</source>
        <translation>vor %1 h gelesen</translation>
    </message>
    <message>
        <source>read %1 days ago</source>
        <translation>vor %1 Tagen gelesen</translation>
    </message>
    <message>
        <source>alert at %1</source>
        <translation>Warnung bei %1</translation>
    </message>
    <message>
        <source>key %1</source>
        <translation>Schlüssel %1</translation>
    </message>
    <message>
        <source>hidden</source>
        <translation>ausgeblendet</translation>
    </message>
    <message>
        <source>%1, max %2</source>
        <translation>%1, max. %2</translation>
    </message>
    <message>
        <source>%1 shown</source>
        <translation>%1 angezeigt</translation>
    </message>
    <message>
        <source>alert below %1 rpm</source>
        <translation>Warnung unter %1 U/min</translation>
    </message>
    <message>
        <source>%1 rpm</source>
        <translation>%1 U/min</translation>
    </message>
</context>
<context>
    <name>kestrune::SettingsWindow</name>
    <message>
        <source>Kestrune Settings</source>
        <translation>Kestrune-Einstellungen</translation>
    </message>
    <message>
        <source>Close settings</source>
        <translation>Einstellungen schließen</translation>
    </message>
    <message>
        <source>Temperatures</source>
        <translation>Temperaturen</translation>
    </message>
    <message>
        <source>Show temperatures in Celsius</source>
        <translation>Temperaturen in Celsius zeigen</translation>
    </message>
    <message>
        <source>Show temperatures in Fahrenheit</source>
        <translation>Temperaturen in Fahrenheit zeigen</translation>
    </message>
    <message>
        <source>Warm and hot</source>
        <translation>Warm und heiß</translation>
    </message>
    <message>
        <source>Enter a number</source>
        <translation>Eine Zahl eingeben</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Show notifications</source>
        <translation>Benachrichtigungen zeigen</translation>
    </message>
    <message>
        <source>Notify %1</source>
        <translation>Benachrichtigen: %1</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Notify when the connection&apos;s latency is above</source>
        <translation>Benachrichtigen, wenn die Latenz der Verbindung darüber liegt</translation>
    </message>
    <message>
        <source>When the connection is slower than</source>
        <translation>Wenn die Verbindung langsamer ist als</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>What the menu bar shows</source>
        <translation>Was die Menüleiste zeigt</translation>
    </message>
    <message>
        <source>&amp;Shows</source>
        <translation>&amp;Zeigt</translation>
    </message>
    <message>
        <source>Which temperature the menu bar shows</source>
        <translation>Welche Temperatur die Menüleiste zeigt</translation>
    </message>
    <message>
        <source>&amp;Temperature</source>
        <translation>&amp;Temperatur</translation>
    </message>
    <message>
        <source>Open at login</source>
        <translation>Bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>Open Kestrune at login</source>
        <translation>Kestrune bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>Warm from (%1)</source>
        <translation>Warm ab (%1)</translation>
    </message>
    <message>
        <source>Hot from (%1)</source>
        <translation>Heiß ab (%1)</translation>
    </message>
    <message>
        <source>One sensor (none chosen)</source>
        <translation>Ein Sensor (keiner gewählt)</translation>
    </message>
    <message>
        <source>%1 warm from</source>
        <translation>%1 warm ab</translation>
    </message>
    <message>
        <source>%1 hot from</source>
        <translation>%1 heiß ab</translation>
    </message>
</context>
<context>
    <name>kestrune::StatusDot</name>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Warm, no throttling</source>
        <translation>Warm, keine Drosselung</translation>
    </message>
    <message>
        <source>Hot, performance reduced</source>
        <translation>Heiß, Leistung verringert</translation>
    </message>
    <message>
        <source>Critical, heavy throttling</source>
        <translation>Kritisch, starke Drosselung</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>No sensors read</source>
        <translation>Keine Sensoren gelesen</translation>
    </message>
</context>
<context>
    <name>kestrune::TrayReadings</name>
    <message>
        <source>CPU hotspot</source>
        <translation>CPU-Hotspot</translation>
    </message>
    <message>
        <source>GPU average</source>
        <translation>GPU-Mittel</translation>
    </message>
    <message>
        <source>Hottest sensor</source>
        <translation>Heißester Sensor</translation>
    </message>
    <message>
        <source>One sensor</source>
        <translation>Ein Sensor</translation>
    </message>
    <message>
        <source>CPU average</source>
        <translation>CPU-Mittel</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: no reading</source>
        <translation>%1: kein Messwert</translation>
    </message>
    <message>
        <source>Hottest: no sensor shown</source>
        <translation>Heißester: kein Sensor angezeigt</translation>
    </message>
    <message>
        <source>Hottest: %1, %2</source>
        <translation>Heißester: %1, %2</translation>
    </message>
    <message>
        <source>No sensor chosen for the menu bar</source>
        <translation>Kein Sensor für die Menüleiste gewählt</translation>
    </message>
    <message>
        <source>Sensor %1 is not found on this machine</source>
        <translation>Sensor %1 gibt es auf diesem Rechner nicht</translation>
    </message>
    <message>
        <source>%1 is hidden</source>
        <translation>%1 ist ausgeblendet</translation>
    </message>
</context>
<context>
    <name>kestrune::core</name>
    <message>
        <source>Warm must be under hot</source>
        <translation>Warm muss unter heiß liegen</translation>
    </message>
    <message>
        <source>When a part runs hot</source>
        <translation>Wenn ein Bauteil heiß wird</translation>
    </message>
    <message>
        <source>When the machine slows down to cool itself</source>
        <translation>Wenn der Rechner sich zum Abkühlen drosselt</translation>
    </message>
    <message>
        <source>When a fan stops while the CPU is warm</source>
        <translation>Wenn ein Lüfter stehen bleibt, während die CPU warm ist</translation>
    </message>
    <message>
        <source>When the connection drops and comes back</source>
        <translation>Wenn die Verbindung abbricht und wiederkommt</translation>
    </message>
    <message>
        <source>When a sensor passes the limit you set</source>
        <translation>Wenn ein Sensor Ihre Grenze überschreitet</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Gut</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>Langsam</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>%1, Offline</source>
        <translation>%1, offline</translation>
    </message>
    <message>
        <source>%1, %2 %3</source>
        <translation>%1, %2 %3</translation>
    </message>
    <message>
        <source>No reply from the test server</source>
        <translation>Keine Antwort vom Testserver</translation>
    </message>
    <message>
        <source>jitter %1</source>
        <translation>Jitter %1</translation>
    </message>
    <message>
        <source>loss %1</source>
        <translation>Verlust %1</translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation>WLAN</translation>
    </message>
    <message>
        <source>Wired</source>
        <translation>Kabel</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Andere</translation>
    </message>
    <message>
        <source>From %1 to %2</source>
        <translation>Von %1 bis %2</translation>
    </message>
    <message>
        <source>Sensor access failed: %1</source>
        <translation>Sensorzugriff fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>%1 stopped answering</source>
        <translation>Keine Antwort mehr von %1</translation>
    </message>
    <message>
        <source>Connected, but no temperature sensors were found</source>
        <translation>Verbunden, aber keine Temperatursensoren gefunden</translation>
    </message>
    <message>
        <source>Could not open AppleSMC (error %1)</source>
        <translation>AppleSMC konnte nicht geöffnet werden (Fehler %1)</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>GPU</source>
        <translation>GPU</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Arbeitsspeicher</translation>
    </message>
    <message>
        <source>SSD and storage</source>
        <translation>SSD und Speicher</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Akku</translation>
    </message>
    <message>
        <source>Chassis and palm rest</source>
        <translation>Gehäuse und Handballenauflage</translation>
    </message>
    <message>
        <source>Airflow and ambient</source>
        <translation>Luftstrom und Umgebung</translation>
    </message>
    <message>
        <source>Wireless</source>
        <translation>Funk</translation>
    </message>
    <message>
        <source>Power delivery</source>
        <translation>Stromversorgung</translation>
    </message>
    <message>
        <source>CPU die hotspot</source>
        <translation>CPU-Die-Hotspot</translation>
    </message>
    <message>
        <source>Battery sensor 1</source>
        <translation>Akkusensor 1</translation>
    </message>
    <message>
        <source>Battery sensor 2</source>
        <translation>Akkusensor 2</translation>
    </message>
    <message>
        <source>Battery sensor 3</source>
        <translation>Akkusensor 3</translation>
    </message>
    <message>
        <source>Wi-Fi module</source>
        <translation>WLAN-Modul</translation>
    </message>
    <message>
        <source>%1 sensor</source>
        <translation>%1-Sensor</translation>
    </message>
    <message>
        <source>asleep</source>
        <translation>schläft</translation>
    </message>
    <message>
        <source>CPU average</source>
        <translation>CPU-Mittel</translation>
    </message>
    <message>
        <source>CPU hotspot</source>
        <translation>CPU-Hotspot</translation>
    </message>
    <message>
        <source>GPU average</source>
        <translation>GPU-Mittel</translation>
    </message>
    <message>
        <source>SSD</source>
        <translation>SSD</translation>
    </message>
    <message>
        <source>Fan %1</source>
        <translation>Lüfter %1</translation>
    </message>
    <message>
        <source>Unexpected SMC data layout</source>
        <translation>Unerwartetes SMC-Datenformat</translation>
    </message>
    <message>
        <source>AppleSMC service not found</source>
        <translation>AppleSMC-Dienst nicht gefunden</translation>
    </message>
    <message>
        <source>No readable sensors on this machine: no hardware-monitoring driver offers a temperature or a fan. Load the drivers for its sensor chips (sudo sensors-detect names them), then start Kestrune again; or start it with --simulate to try it on a simulated laptop.</source>
        <translation>Keine lesbaren Sensoren auf diesem Rechner: Kein Treiber für die Hardwareüberwachung liefert eine Temperatur oder einen Lüfter. Laden Sie die Treiber für seine Sensorchips (sudo sensors-detect nennt sie) und starten Sie Kestrune dann neu; oder starten Sie es mit --simulate, um es an einem simulierten Laptop auszuprobieren.</translation>
    </message>
</context>
</TS>
