<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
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
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>MailMessageList</name>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>No Message</source>
        <translation>No Message</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessagelist.cpp"/>
        <source>Message</source>
        <translation>Message</translation>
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
        <translation>Message</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/mailmessageview.cpp"/>
        <source>YES</source>
        <translation>YES</translation>
    </message>
</context>
<context>
    <name>SWUpdatesView</name>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player and stick:</source>
        <translation>A new software version is available for your player and stick:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your player:</source>
        <translation>A new software version is available for your player:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>A new software version is available for your stick:</source>
        <translation>A new software version is available for your stick:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current player version</source>
        <translation>Current player version</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Current stick Sequence</source>
        <translation>Current stick Sequence</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Device software version</source>
        <translation>Device software version</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>Download the new version
(recommended)</source>
        <translation>Download the new version
(recommended)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New player version</source>
        <translation>New player version</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>New stick Sequence</source>
        <translation>New stick Sequence</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/swupdatesview.cpp"/>
        <source>This software version is up to date as of: %1</source>
        <translation>This software version is up to date as of: %1</translation>
    </message>
</context>
<context>
    <name>SolvaneTVServiceView</name>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Brivo Vidlet ID</source>
        <translation>Brivo Vidlet ID</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>CA Menu</source>
        <translation>CA Menu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Device software version</source>
        <translation>Device software version</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Korvel ID</source>
        <translation>Korvel ID</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/solvanetvserviceview.cpp"/>
        <source>Serial number</source>
        <translation>Serial number</translation>
    </message>
</context>
<context>
    <name>ZebNetWorkManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Internet abnormal</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/zebnetworkmanager.cpp"/>
        <source>Unable to save the file %1: %2.</source>
        <translation>Unable to save the file %1: %2.</translation>
    </message>
</context>
<context>
    <name>ZebUpdateManager</name>
    <message>
        <location filename="../../../ZebPlayer/service/zebupdatemanager.cpp"/>
        <source>Internet abnormal</source>
        <translation>Internet abnormal</translation>
    </message>
</context>
</TS>
