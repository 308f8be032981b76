<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
<context>
    <name>ChannelsBt</name>
    <message>
        <location filename="../../../ZebPlayer/playback/channelsbt.ui"/>
        <source>ChannelsBt</source>
        <translation>ChannelsBt</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/channelsbt.cpp"/>
        <source>       CHANNELS</source>
        <translation>       KANÁLY</translation>
    </message>
</context>
<context>
    <name>MediaInfoView</name>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.ui"/>
        <source>MediaInfoView</source>
        <translation>MediaInfoView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>Subtitle Options:</source>
        <translation>Možnosti titulkov:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>Audio Options:</source>
        <translation>Možnosti zvuku:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>Next </source>
        <translation>Nasleduje </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>EN</source>
        <translation>EN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>EN(TXT)</source>
        <translation>EN(TXT)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>ZH</source>
        <translation>ZH</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>ZH(TXT)</source>
        <translation>ZH(TXT)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>DE</source>
        <translation>DE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>DE(TXT)</source>
        <translation>DE(TXT)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>CR</source>
        <translation>CR</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>CR(TXT)</source>
        <translation>CR(TXT)</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>FR</source>
        <translation>FR</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/mediainfoview.cpp"/>
        <source>FR(TXT)</source>
        <translation>FR(TXT)</translation>
    </message>
</context>
<context>
    <name>NoSignalLayer</name>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.ui"/>
        <source>NoSignalLayer</source>
        <translation>NoSignalLayer</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Je nám ľúto, momentálne nie je k dispozícii žiadny TV signál.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Skontrolujte, prosím, spojenie medzi TV stickom a anténou. 
Môžete tiež skúsiť zmeniť polohu antény, 
aby ste mohli tento program znova sledovať.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potrebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Ďalšie informácie nájdete na našom webe</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>a vo svojom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>zákazníckom účte</translation>
    </message>
</context>
<context>
    <name>ProgressView</name>
    <message>
        <location filename="../../../ZebPlayer/playback/progressview.ui"/>
        <source>ProgressView</source>
        <translation>ProgressView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/progressview.ui"/>
        <source>More Info</source>
        <translation>Viac informácií</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/progressview.cpp"/>
        <source>MORE INFO</source>
        <translation>VIAC INFORMÁCIÍ</translation>
    </message>
</context>
<context>
    <name>SubTitleLanguageView</name>
    <message>
        <location filename="../../../ZebPlayer/playback/subtitlelanguageview.ui"/>
        <source>SubTitleLanguageView</source>
        <translation>SubTitleLanguageView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/subtitlelanguageview.ui"/>
        <source>RadioButton</source>
        <translation>RadioButton</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/subtitlelanguageview.cpp"/>
        <source> </source>
        <translation> </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/subtitlelanguageview.cpp"/>
        <source>INACTIVE</source>
        <translation>NEAKTÍVNE</translation>
    </message>
</context>
<context>
    <name>VioceContralBt</name>
    <message>
        <location filename="../../../ZebPlayer/playback/viocecontralbt.ui"/>
        <source>VioceContralBt</source>
        <translation>VioceContralBt</translation>
    </message>
</context>
<context>
    <name>ZebSignaleInfo</name>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.ui"/>
        <source>ZebSignaleInfo</source>
        <translation>ZebSignaleInfo</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.ui"/>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.ui"/>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Antenna Signal</source>
        <translation>Signál antény</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Using the information about the current signal strength and quality below you may optimize the position of your antenna.</source>
        <translation>Pomocou nižšie uvedených údajov o aktuálnej sile a kvalite signálu môžete optimalizovať polohu svojej antény.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.ui"/>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Channel</source>
        <translation>Kanál</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.ui"/>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Strength</source>
        <translation>Sila</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.ui"/>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Quality </source>
        <translation>Kvalita </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Close</source>
        <translation>Zavrieť</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Channel          %1</source>
        <translation>Kanál          %1</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebsignaleinfo.cpp"/>
        <source>Frequency          %1</source>
        <translation>Frekvencia          %1</translation>
    </message>
</context>
<context>
    <name>ZebTeletextView</name>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.ui"/>
        <source>ZebTeletextView</source>
        <translation>ZebTeletextView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.ui"/>
        <source>text</source>
        <translation>text</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Exit</source>
        <translation>Koniec</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Zoom</source>
        <translation>Priblíženie</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>home page</source>
        <translation>Úvodná stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>previos page</source>
        <translation>Predchádzajúca stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>next page</source>
        <translation>Ďalšia stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>last viewed page</source>
        <translation>Naposledy zobrazená stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Full Screen</source>
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Subtitle</source>
        <translation>Titulky</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Transparent</source>
        <translation>Priehľadne</translation>
    </message>
</context>
</TS>
