<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
</TS>
