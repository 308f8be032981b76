<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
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
        <translation>Koniec</translation>
    </message>
</context>
<context>
    <name>MailMessageList</name>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>No Message</source>
        <translation>Žiadna správa</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>Message</source>
        <translation>Správa</translation>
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
        <translation>Správa</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>NO</source>
        <translation>NIE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>YES</source>
        <translation>ÁNO</translation>
    </message>
</context>
<context>
    <name>SWUpdatesView</name>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player and stick:</source>
        <translation>Pre váš prehrávač a TV stick je k dispozícii nová verzia softvéru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player:</source>
        <translation>Pre váš prehrávač je k dispozícii nová verzia softvéru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your stick:</source>
        <translation>Pre váš TV stick je k dispozícii nová verzia softvéru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current player version</source>
        <translation>Aktuálna verzia prehrávača</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current stick Sequence</source>
        <translation>Aktuálny firmvér TV sticku</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Device software version</source>
        <translation>Verzia softvéru zariadenia</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Download the new version
(recommended)</source>
        <translation>Stiahnuť novú verziu
(odporúčané)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New player version</source>
        <translation>Nová verzia prehrávača</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New stick Sequence</source>
        <translation>Nový firmvér TV sticku</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>This software version is up to date as of: %1</source>
        <translation>Stav tejto verzie softvéru k: %1</translation>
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
        <translation>Ponuka CA</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Device software version</source>
        <translation>Verzia softvéru zariadenia</translation>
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
        <translation>Chyba pripojenia na internet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Unable to save the file %1: %2.</source>
        <translation>Súbor %1 nie je možné uložiť: %2.</translation>
    </message>
</context>
<context>
    <name>ZebUpdateManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebupdatemanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Chyba pripojenia na internet</translation>
    </message>
</context>
</TS>
