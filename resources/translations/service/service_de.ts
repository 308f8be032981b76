<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>EnqInputMessageBox</name>
    <message>
        <location filename="../../../ZebPlayer/service/enqinputmessagebox.ui"/>
        <source>EnqInputMessageBox</source>
        <translation>EnqInputMessageBox</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/enqinputmessagebox.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/enqinputmessagebox.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>MailMessageList</name>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>No Message</source>
        <translation>Keine Nachricht</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>Zazuda Access</source>
        <translation>Zazuda Access</translation>
    </message>
</context>
<context>
    <name>MailMessageView</name>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>NO</source>
        <translation>NEIN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>YES</source>
        <translation>JA</translation>
    </message>
</context>
<context>
    <name>SWUpdatesView</name>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player and stick:</source>
        <translation>Für Ihren Player und Ihren TV-Stick ist eine neue Softwareversion verfügbar:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player:</source>
        <translation>Für Ihren Player ist eine neue Softwareversion verfügbar:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your stick:</source>
        <translation>Für Ihren TV-Stick ist eine neue Softwareversion verfügbar:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current player version</source>
        <translation>Aktuelle Player-Version</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current stick Sequence</source>
        <translation>Aktuelle TV-Stick-Firmware</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Device software version</source>
        <translation>Software-Version des Geräts</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Download the new version
(recommended)</source>
        <translation>Neue Version herunterladen
(empfohlen)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New player version</source>
        <translation>Neue Player-Version</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New stick Sequence</source>
        <translation>Neue TV-Stick-Firmware</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>This software version is up to date as of: %1</source>
        <translation>Stand dieser Softwareversion: %1</translation>
    </message>
</context>
<context>
    <name>SolvaneTVServiceView</name>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Brivo Vidlet ID</source>
        <translation>Brivo-Vidlet-ID</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>CA Menu</source>
        <translation>CA-Menü</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Device software version</source>
        <translation>Version der Gerätesoftware</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Korvel ID</source>
        <translation>Korvel-ID</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
</context>
<context>
    <name>ZebNetWorkManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Internetverbindung gestört</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Unable to save the file %1: %2.</source>
        <translation>Die Datei %1 kann nicht gespeichert werden: %2.</translation>
    </message>
</context>
<context>
    <name>ZebUpdateManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebupdatemanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Internetverbindung gestört</translation>
    </message>
</context>
</TS>
