<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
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
</TS>
