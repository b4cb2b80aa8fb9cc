<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UPopupWindow</name>
    <message>
        <source>UPOPUP_WINDOW_LB_NOTE</source>
        <translation>搜索记录</translation>
    </message>
    <message>
        <source>UPOPUP_WINDOW_TBTN_CLEAR</source>
        <translation>清空</translation>
    </message>
</context>
<context>
    <name>CLineEdit</name>
    <message>
        <source>CLINEEDIT_BTN_MSG_0</source>
        <translation>获取验证码</translation>
    </message>
    <message>
        <source>CLINEEDIT_BTN_MSG_1</source>
        <translation>秒后重发</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>NET_OUTAGE_LB_NOTE</source>
        <translation>网络连接已断开，请检查网络后重试</translation>
    </message>
</context>
</TS>
