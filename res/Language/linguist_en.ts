<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>DevItem</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>192.168.137.111</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通信固件:1.2.3.4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>驱动固件:5.6.7.8</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevListManager</name>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1的执行器存在有重复ip,请检查</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通信固件:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>驱动固件:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainMore</name>
    <message>
        <source>主页-更多 MainMore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择想要更新的版本:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于此ORX_Assistant版本:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启用fast接口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>语言(language):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中文(Chinese)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>英文(English)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启文件大小检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启sn修改功能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动执行器配置具体修改功能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存配置(Save Configuration)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注意:上述选项需保存配置后,重启程序方可应用更改</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>反馈问题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存配置需要重启后才能够生效，是否需要重启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wave_data文件夹中的文件大小超过了1GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>建议清除，是否需要一键清除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>否</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以后不再提醒</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>方向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOC传感器类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出轴传感器类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOC传感器是否反向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出轴传感器是否反向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>控制模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOC角度源选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>摩擦补偿使能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载转矩补偿</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>齿槽转矩补偿使能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出轴编码器使能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否为中央对齐模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>绕组NTC启用标志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软限位使能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预驱类型</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
