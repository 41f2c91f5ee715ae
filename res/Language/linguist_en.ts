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
    <name>Info</name>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>当前控制接口为fast接口，OTA升级已开始，为防止干扰OTA，当前fast接口将不会再对此执行器发送指令。清除设备并重新搜索后fast接口才会恢复并开始向此执行器发送指令</source>
        <translation>The current control interface is the fast interface. The OTA upgrade has begun. To prevent interference with the OTA, the current fast interface will no longer send instructions to this actuator. After clearing the device and re-searching, the fast interface will be restored and start sending instructions to this actuator</translation>
    </message>
    <message>
        <source>信息 Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>重启orx assistant</source>
        <translation>Rst ORX assistant</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>reboot device</translation>
    </message>
    <message>
        <source>通信固件版本:</source>
        <translation>Comm FW version:</translation>
    </message>
    <message>
        <source>生产版</source>
        <translation>factory</translation>
    </message>
    <message>
        <source>测试版</source>
        <translation>test</translation>
    </message>
    <message>
        <source>开发版</source>
        <translation>develop</translation>
    </message>
    <message>
        <source>云端</source>
        <translation>cloud</translation>
    </message>
    <message>
        <source>自定义版本号</source>
        <translation>Custom version number</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>custom</translation>
    </message>
    <message>
        <source>下拉框选择</source>
        <translation>ota list</translation>
    </message>
    <message>
        <source>驱动固件版本:</source>
        <translation>Driver FW version:</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>位置(deg):</source>
        <translation>Position(deg):</translation>
    </message>
    <message>
        <source>速度(deg/s):</source>
        <translation>Velocity(deg/s):</translation>
    </message>
    <message>
        <source>电流(A):</source>
        <translation>Current (A):</translation>
    </message>
    <message>
        <source>力矩(N·m):</source>
        <translation>Torque (N·m):</translation>
    </message>
    <message>
        <source>Mos温度:</source>
        <translation>Mos Temp:</translation>
    </message>
    <message>
        <source>绕组温度:</source>
        <translation>Coil Temp:</translation>
    </message>
    <message>
        <source>电压(V):</source>
        <translation>Voltage (V):</translation>
    </message>
    <message>
        <source>错误码:</source>
        <translation>Error code:</translation>
    </message>
    <message>
        <source>标识:</source>
        <translation>flag:</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>get</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>set</translation>
    </message>
    <message>
        <source>启用配置参数</source>
        <translation>Use ctrl parameters</translation>
    </message>
    <message>
        <source>启用pid参数</source>
        <translation>Use pid parameters</translation>
    </message>
    <message>
        <source>启用双编功能</source>
        <translation>Enable dual encoding</translation>
    </message>
    <message>
        <source>绝编置零</source>
        <translation>abs enc set zero</translation>
    </message>
    <message>
        <source>pid:</source>
        <translation>PID:</translation>
    </message>
    <message>
        <source>位置环kp:</source>
        <translation>position kp:</translation>
    </message>
    <message>
        <source>速度环kp:</source>
        <translation>velocity kp:</translation>
    </message>
    <message>
        <source>速度环ki:</source>
        <translation>velocity ki:</translation>
    </message>
    <message>
        <source>pd控制kp:</source>
        <translation>PD control kp:</translation>
    </message>
    <message>
        <source>pd控制kd:</source>
        <translation>PD control kd:</translation>
    </message>
    <message>
        <source>网络信息:</source>
        <translation>net param:</translation>
    </message>
    <message>
        <source>uid:</source>
        <translation>uid:</translation>
    </message>
    <message>
        <source>MAC地址:</source>
        <translation>MAC Addr:</translation>
    </message>
    <message>
        <source>执行器sn:</source>
        <translation>actuator sn:</translation>
    </message>
    <message>
        <source>减速机sn:</source>
        <translation>gearbox sn:</translation>
    </message>
    <message>
        <source>PCBA sn:</source>
        <translation>PCBA sn:</translation>
    </message>
    <message>
        <source>IP地址:</source>
        <translation>IP Addr:</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>关闭 DISABLE</source>
        <translation>disable</translation>
    </message>
    <message>
        <source>开启 ENABLE</source>
        <translation>ENABLE</translation>
    </message>
    <message>
        <source>子网掩码:</source>
        <translation>subnet mask:</translation>
    </message>
    <message>
        <source>网关:</source>
        <translation>gateway:</translation>
    </message>
    <message>
        <source>DNS_1:</source>
        <translation>DNS_1:</translation>
    </message>
    <message>
        <source>DNS_2:</source>
        <translation>DNS_2:</translation>
    </message>
    <message>
        <source>执行器配置:</source>
        <translation>ctrl param:</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>more</translation>
    </message>
    <message>
        <source>执行器型号:</source>
        <translation>A type:</translation>
    </message>
    <message>
        <source>子版本:</source>
        <translation>Sub-version:</translation>
    </message>
    <message>
        <source>执行器方向:</source>
        <translation>A direction:</translation>
    </message>
    <message>
        <source>相序:</source>
        <translation>M direction:</translation>
    </message>
    <message>
        <source>减速比:</source>
        <translation>Reduction ratio:</translation>
    </message>
    <message>
        <source>电机型号:</source>
        <translation>M type:</translation>
    </message>
    <message>
        <source>驱动板型号:</source>
        <translation>Driver PCB:</translation>
    </message>
    <message>
        <source>通讯板型号:</source>
        <translation>Comm PCB:</translation>
    </message>
    <message>
        <source>电流限幅:</source>
        <translation>Max current:</translation>
    </message>
    <message>
        <source>电机最大速度:</source>
        <translation>Max speed:</translation>
    </message>
    <message>
        <source>电机最大加速度:</source>
        <translation>Max acceleration:</translation>
    </message>
    <message>
        <source>启用双编</source>
        <translation>Dual encoder</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>direction</translation>
    </message>
    <message>
        <source>减速比</source>
        <translation>reduction ratio</translation>
    </message>
    <message>
        <source>最大位置</source>
        <translation>Maximum position</translation>
    </message>
    <message>
        <source>最小位置</source>
        <translation>Minimum position</translation>
    </message>
    <message>
        <source>最大速度</source>
        <translation>maximum speed</translation>
    </message>
    <message>
        <source>最大电流</source>
        <translation>maximum current</translation>
    </message>
    <message>
        <source>最大力矩</source>
        <translation>peak moment</translation>
    </message>
    <message>
        <source>最大加速度</source>
        <translation>maximum acceleration</translation>
    </message>
    <message>
        <source>位置反馈滤波器截止频率</source>
        <translation>Cut-off frequency of position feedback filter</translation>
    </message>
    <message>
        <source>速度反馈滤波器截止频率</source>
        <translation>The cut-off frequency of the velocity feedback filter</translation>
    </message>
    <message>
        <source>电流/力矩反馈滤波器截止频率</source>
        <translation>The cut-off frequency of the current/torque feedback filter</translation>
    </message>
    <message>
        <source>位置环分频</source>
        <translation>Position loop frequency division</translation>
    </message>
    <message>
        <source>位置控制比例增益</source>
        <translation>Position control proportional gain</translation>
    </message>
    <message>
        <source>位置控制微分增益</source>
        <translation>Position control differential gain</translation>
    </message>
    <message>
        <source>速度环分频</source>
        <translation>Speed loop frequency division</translation>
    </message>
    <message>
        <source>速度控制比例增益</source>
        <translation>Speed-controlled proportional gain</translation>
    </message>
    <message>
        <source>速度控制积分增益</source>
        <translation>Velocity control integral gain</translation>
    </message>
    <message>
        <source>速度反馈低通滤波截止频率</source>
        <translation>The cut-off frequency of the speed feedback low-pass filter</translation>
    </message>
    <message>
        <source>电流环分频</source>
        <translation>Current loop frequency division</translation>
    </message>
    <message>
        <source>电流环带宽</source>
        <translation>Current loop bandwidth</translation>
    </message>
    <message>
        <source>电流环低频增益</source>
        <translation>Low-frequency gain of the current loop</translation>
    </message>
    <message>
        <source>PD环分频</source>
        <translation>PD loop frequency division</translation>
    </message>
    <message>
        <source>PD控制比例增益</source>
        <translation>PD control proportional gain</translation>
    </message>
    <message>
        <source>PD控制微分增益</source>
        <translation>PD control differential gain</translation>
    </message>
    <message>
        <source>开启udp log</source>
        <translation>Enable udp log</translation>
    </message>
    <message>
        <source>ota消息已接收</source>
        <translation>OTA message received</translation>
    </message>
    <message>
        <source>重启消息已接收</source>
        <translation>reboot message received</translation>
    </message>
    <message>
        <source>标识已获取</source>
        <translation>flag got.</translation>
    </message>
    <message>
        <source>标识已设置</source>
        <translation>flag set.</translation>
    </message>
    <message>
        <source>pid参数已获取</source>
        <translation>pid param got</translation>
    </message>
    <message>
        <source>pid参数已设置</source>
        <translation>pid param set</translation>
    </message>
    <message>
        <source>网络参数已获取</source>
        <translation>net param got</translation>
    </message>
    <message>
        <source>控制参数已获取</source>
        <translation>ctrl param got</translation>
    </message>
    <message>
        <source>配置参数已获取</source>
        <translation>Configuration are get</translation>
    </message>
    <message>
        <source>配置参数已设置</source>
        <translation>Configuration are set</translation>
    </message>
    <message>
        <source>参数已设置</source>
        <translation>param set.</translation>
    </message>
    <message>
        <source>绝编已置零</source>
        <translation>The absolute encoder has been set to zero</translation>
    </message>
    <message>
        <source>当前未选择设备</source>
        <translation>No device selected</translation>
    </message>
    <message>
        <source>pid参数不是数字，未设置</source>
        <translation>PID parameters must be numbers; nothing was set</translation>
    </message>
    <message>
        <source>网络地址格式错误，未设置</source>
        <translation>Network addresses must be dotted IPv4 addresses; nothing was set</translation>
    </message>
    <message>
        <source>请选择DHCP，未设置</source>
        <translation>Choose DHCP on or off; nothing was set</translation>
    </message>
    <message>
        <source>执行器sn校验失败</source>
        <translation>actuator sn check failed</translation>
    </message>
    <message>
        <source>减速机sn校验失败</source>
        <translation>gearbox sn check failed</translation>
    </message>
    <message>
        <source>PCBA sn校验失败</source>
        <translation>PCBA sn check failed</translation>
    </message>
    <message>
        <source>序列号为空，未设置</source>
        <translation>Serial numbers not read yet; nothing was set</translation>
    </message>
    <message>
        <source>配置文件找不到</source>
        <translation>The configuration file cannot be found</translation>
    </message>
    <message>
        <source>配置文件大小错误，未设置</source>
        <translation>The configuration file is not 4096 bytes; nothing was set</translation>
    </message>
    <message>
        <source>控制参数不是数字，未设置</source>
        <translation>Control parameters must be numbers; nothing was set</translation>
    </message>
    <message>
        <source>控制参数尚未获取，未设置</source>
        <translation>Control parameters not read yet; get them first, nothing was set</translation>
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
</context>
</TS>
