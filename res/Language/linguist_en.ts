<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>DevItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>192.168.137.111</source>
        <translation>192.168.137.111</translation>
    </message>
    <message>
        <source>通信固件:1.2.3.4</source>
        <translation>COMM:1.2.3.4</translation>
    </message>
    <message>
        <source>驱动固件:5.6.7.8</source>
        <translation>DRV:5.6.7.8</translation>
    </message>
</context>
<context>
    <name>DevListManager</name>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>%1的执行器存在有重复ip,请检查</source>
        <translation>The actuator of %1 has same ip addresses. Please check</translation>
    </message>
    <message>
        <source>通信固件:</source>
        <translation>COMM:</translation>
    </message>
    <message>
        <source>驱动固件:</source>
        <translation>DRV:</translation>
    </message>
</context>
<context>
    <name>HttpThread</name>
    <message>
        <source>开始下载固件</source>
        <translation>Start downloading firmware</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>获取固件失败</source>
        <translation>Failed to fetch firmware</translation>
    </message>
    <message>
        <source>获取固件成功</source>
        <translation>Firmware acquisition was successful.</translation>
    </message>
    <message>
        <source>找不到本机ip</source>
        <translation>The native ip could not be found</translation>
    </message>
</context>
<context>
    <name>MainMore</name>
    <message>
        <source>主页-更多 MainMore</source>
        <translation>Main-More</translation>
    </message>
    <message>
        <source>请选择想要更新的版本:</source>
        <translation>Select version to update:</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>download</translation>
    </message>
    <message>
        <source>关于此ORX_Assistant版本:</source>
        <translation>About this ORX Assistant version:</translation>
    </message>
    <message>
        <source>启用fast接口</source>
        <translation>Enable FAST mode</translation>
    </message>
    <message>
        <source>语言(language):</source>
        <translation>语言(language):</translation>
    </message>
    <message>
        <source>中文(Chinese)</source>
        <translation>中文(Chinese)</translation>
    </message>
    <message>
        <source>英文(English)</source>
        <translation>英文(English)</translation>
    </message>
    <message>
        <source>开启文件大小检测</source>
        <translation>Enable file size detection</translation>
    </message>
    <message>
        <source>开启sn修改功能</source>
        <translation>Enable sn edit</translation>
    </message>
    <message>
        <source>启动执行器配置具体修改功能</source>
        <translation>Enable ctrl param edit</translation>
    </message>
    <message>
        <source>保存配置(Save Configuration)</source>
        <translation>Save Configuration</translation>
    </message>
    <message>
        <source>注意:上述选项需保存配置后,重启程序方可应用更改</source>
        <translation>Note: The above options need to be saved and the program restarted before the changes can be applied</translation>
    </message>
    <message>
        <source>反馈问题</source>
        <translation>problem feedback</translation>
    </message>
    <message>
        <source>保存配置需要重启后才能够生效，是否需要重启</source>
        <translation>Saving the configuration needs to be restarted before it can take effect. Is it necessary to restart?</translation>
    </message>
    <message>
        <source>wave_data文件夹中的文件大小超过了1GB</source>
        <translation>The file size in the &quot;wave_data&quot; folder exceeds 1GB</translation>
    </message>
    <message>
        <source>建议清除，是否需要一键清除</source>
        <translation>It is suggested to clear. Is one-click clearing necessary</translation>
    </message>
    <message>
        <source>是</source>
        <translation>YES</translation>
    </message>
    <message>
        <source>否</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>以后不再提醒</source>
        <translation>Don&apos;t show again</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> 信  息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source> 运  动</source>
        <translation>Run</translation>
    </message>
    <message>
        <source> 监  控</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source> 串  联</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>设备列表：</source>
        <translation>Device List:</translation>
    </message>
    <message>
        <source>广播设置</source>
        <translation>Broadcast
Setup</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear
</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search
</translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter
</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>更多(more)</source>
        <translation>更多(more)</translation>
    </message>
    <message>
        <source>ORX Assistant </source>
        <translation>ORX Assistant </translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>运动</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>监控</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>串联</source>
        <translation>Series</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>方向</source>
        <translation>direction</translation>
    </message>
    <message>
        <source>FOC传感器类型</source>
        <translation>FOC Sensor type</translation>
    </message>
    <message>
        <source>出轴传感器类型</source>
        <translation>Type of output shaft sensor</translation>
    </message>
    <message>
        <source>FOC传感器是否反向</source>
        <translation>Whether the FOC sensor is in reverse</translation>
    </message>
    <message>
        <source>出轴传感器是否反向</source>
        <translation>Whether the output shaft sensor is in reverse</translation>
    </message>
    <message>
        <source>控制模式</source>
        <translation>control mode</translation>
    </message>
    <message>
        <source>FOC角度源选择</source>
        <translation>FOC Angle source selection</translation>
    </message>
    <message>
        <source>摩擦补偿使能</source>
        <translation>Friction compensation enabling</translation>
    </message>
    <message>
        <source>负载转矩补偿</source>
        <translation>Load torque compensation</translation>
    </message>
    <message>
        <source>齿槽转矩补偿使能</source>
        <translation>Cogging torque compensation enabled</translation>
    </message>
    <message>
        <source>输出轴编码器使能</source>
        <translation>Output shaft encoder enabled</translation>
    </message>
    <message>
        <source>是否为中央对齐模式</source>
        <translation>Whether it is in central alignment mode</translation>
    </message>
    <message>
        <source>绕组NTC启用标志</source>
        <translation>Winding NTC enable flag</translation>
    </message>
    <message>
        <source>软限位使能</source>
        <translation>Soft limit enable</translation>
    </message>
    <message>
        <source>预驱类型</source>
        <translation>Pre-drive type</translation>
    </message>
</context>
<context>
    <name>UpdateDatafile</name>
    <message>
        <source>警告,请重启</source>
        <translation>Warning, please restart</translation>
    </message>
    <message>
        <source>数据文件有更新</source>
        <translation>file need updated</translation>
    </message>
    <message>
        <source>等待重启</source>
        <translation>Restart waits</translation>
    </message>
    <message>
        <source>升级或运动进行中</source>
        <translation>Upgrade/motion on</translation>
    </message>
</context>
</TS>
