<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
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
        <translation>Konec</translation>
    </message>
</context>
<context>
    <name>MailMessageList</name>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>No Message</source>
        <translation>Žádná zpráva</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>Message</source>
        <translation>Zpráva</translation>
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
        <translation>Zpráva</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>NO</source>
        <translation>NE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>YES</source>
        <translation>ANO</translation>
    </message>
</context>
<context>
    <name>SWUpdatesView</name>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player and stick:</source>
        <translation>Pro váš přehrávač a TV stick je k dispozici nová verze softwaru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player:</source>
        <translation>Pro váš přehrávač je k dispozici nová verze softwaru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your stick:</source>
        <translation>Pro váš TV stick je k dispozici nová verze softwaru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current player version</source>
        <translation>Aktuální verze přehrávače</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current stick Sequence</source>
        <translation>Aktuální firmware TV sticku</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Device software version</source>
        <translation>Verze softwaru zařízení</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Download the new version
(recommended)</source>
        <translation>Stáhnout novou verzi
(doporučeno)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New player version</source>
        <translation>Nová verze přehrávače</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New stick Sequence</source>
        <translation>Nový firmware TV sticku</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>This software version is up to date as of: %1</source>
        <translation>Stav této verze softwaru k: %1</translation>
    </message>
</context>
<context>
    <name>SolvaneTVServiceView</name>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Brivo Vidlet ID</source>
        <translation>ID Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>CA Menu</source>
        <translation>Nabídka CA</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Device software version</source>
        <translation>Verze softwaru zařízení</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Korvel ID</source>
        <translation>ID Korvel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Serial number</source>
        <translation>Sériové číslo</translation>
    </message>
</context>
<context>
    <name>ZebNetWorkManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Chyba připojení k internetu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Unable to save the file %1: %2.</source>
        <translation>Soubor %1 nelze uložit: %2.</translation>
    </message>
</context>
<context>
    <name>ZebUpdateManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebupdatemanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Chyba připojení k internetu</translation>
    </message>
</context>
</TS>
