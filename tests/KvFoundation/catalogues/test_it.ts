<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name></name>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>verb</comment>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>adjective</comment>
        <translation>Aperto</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Remind me later</source>
        <translation>Ricordamelo più tardi</translation>
    </message>
</context>
</TS>
