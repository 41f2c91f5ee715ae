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
    <name>FetailedConfig</name>
    <message>
        <source>参数列表</source>
        <translation>parameter list</translation>
    </message>
    <message>
        <source>详细参数列表</source>
        <translation>Detailed parameter list</translation>
    </message>
    <message>
        <source>执行器型号:</source>
        <translation>Actuator type:</translation>
    </message>
    <message>
        <source>子版本:</source>
        <translation>Sub-version:</translation>
    </message>
    <message>
        <source>参数名称</source>
        <translation>name of parameter</translation>
    </message>
    <message>
        <source>获取临时值</source>
        <translation>Obtain the temporary value</translation>
    </message>
    <message>
        <source>获取保存值</source>
        <translation>Obtain the saved value</translation>
    </message>
    <message>
        <source>设置值</source>
        <translation>set value</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;将“获取保存值”保存至指定目录&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;Save the &quot;saved value&quot; to the chosen folder&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>将“获取保存值”全部保存出来</source>
        <translation>Save all of the &quot;saved value&quot;</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>export</translation>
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
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>尚未获取配置参数，无法设置</source>
        <translation>No configuration has been read yet; nothing can be set</translation>
    </message>
    <message>
        <source>参数值无效：</source>
        <translation>Invalid parameter value: </translation>
    </message>
    <message>
        <source>尚未获取配置参数，无法导出</source>
        <translation>No configuration has been read yet; nothing can be exported</translation>
    </message>
    <message>
        <source>请输入保存文件名(bin)</source>
        <translation>Please enter the save file name(bin)</translation>
    </message>
    <message>
        <source>配置参数导出失败</source>
        <translation>Configuration export failed</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>succeed</translation>
    </message>
    <message>
        <source>配置参数已导出</source>
        <translation>Configuration exported</translation>
    </message>
    <message>
        <source>预设配置文件大小错误，未加载</source>
        <translation>The preset file has the wrong size and was not loaded</translation>
    </message>
    <message>
        <source>执行器基础参数</source>
        <translation>Basic parameters of the actuator</translation>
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
        <source>执行器传感器参数</source>
        <translation>Actuator sensor parameters</translation>
    </message>
    <message>
        <source>绕组NTC系数</source>
        <translation>winding NTC coefficient</translation>
    </message>
    <message>
        <source>绕组NTC分段函数MAX阻值</source>
        <translation>Winding NTC segment function MAX resistance value</translation>
    </message>
    <message>
        <source>绕组NTC分段函数高阻值</source>
        <translation>Winding NTC segment function high resistance value</translation>
    </message>
    <message>
        <source>绕组NTC分段函数中阻值</source>
        <translation>Resistance value in winding NTC segmentation function</translation>
    </message>
    <message>
        <source>绕组NTC分段函数MIN阻值</source>
        <translation>Winding NTC segment function MIN resistance value</translation>
    </message>
    <message>
        <source>GND分压电阻</source>
        <translation>GND voltage divider resistor</translation>
    </message>
    <message>
        <source>绕组NTC [MAX-高]段函数</source>
        <translation>Winding NTC [MAX-High] segment function</translation>
    </message>
    <message>
        <source>绕组NTC [高-中]段函数</source>
        <translation>Winding NTC [High-Medium] segment function</translation>
    </message>
    <message>
        <source>绕组NTC [中-MIN]段函数</source>
        <translation>Winding NTC [Medium-MIN] segment function</translation>
    </message>
    <message>
        <source>MOS NTC系数</source>
        <translation>MOS NTC coefficient</translation>
    </message>
    <message>
        <source>MOS NTC分段函数MAX阻值</source>
        <translation>MOS NTC segment function MAX resistance value</translation>
    </message>
    <message>
        <source>MOS NTC分段函数高阻值</source>
        <translation>MOS NTC segmentation function high resistance value</translation>
    </message>
    <message>
        <source>MOS NTC分段函数中阻值</source>
        <translation>MOS NTC segmentation function resistance value</translation>
    </message>
    <message>
        <source>MOS NTC分段函数MIN阻值</source>
        <translation>MOS NTC segment function MIN resistance value</translation>
    </message>
    <message>
        <source>MOS NTC [MAX-高]段函数</source>
        <translation>MOS NTC [MAX-High] Segment Function</translation>
    </message>
    <message>
        <source>MOS NTC [高-中]段函数</source>
        <translation>MOS NTC [High-Medium] segment function</translation>
    </message>
    <message>
        <source>MOS NTC [中-MIN]段函数</source>
        <translation>MOS NTC [Medium-MIN] segment function</translation>
    </message>
    <message>
        <source>FOC传感器类型</source>
        <translation>FOC Sensor type</translation>
    </message>
    <message>
        <source>FOC传感器是否反向</source>
        <translation>Whether the FOC sensor is in reverse</translation>
    </message>
    <message>
        <source>出轴传感器类型</source>
        <translation>Type of output shaft sensor</translation>
    </message>
    <message>
        <source>出轴传感器是否反向</source>
        <translation>Whether the output shaft sensor is in reverse</translation>
    </message>
    <message>
        <source>出轴传感器偏置</source>
        <translation>Out-axis sensor offset</translation>
    </message>
    <message>
        <source>绕组NTC启用标志</source>
        <translation>Winding NTC enable flag</translation>
    </message>
    <message>
        <source>执行器控制参数</source>
        <translation>Actuator control parameters</translation>
    </message>
    <message>
        <source>位置环分频</source>
        <translation>Position loop frequency division</translation>
    </message>
    <message>
        <source>电流位置控制比例增益</source>
        <translation>Current position control proportional gain</translation>
    </message>
    <message>
        <source>电流位置控制微分增益</source>
        <translation>Current position control differential gain</translation>
    </message>
    <message>
        <source>速度环分频</source>
        <translation>Speed loop frequency division</translation>
    </message>
    <message>
        <source>电流速度控制比例增益</source>
        <translation>Current speed control proportional gain</translation>
    </message>
    <message>
        <source>电流速度控制积分增益</source>
        <translation>Current speed control integral gain</translation>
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
        <source>力矩位置控制比例增益</source>
        <translation>Torque position control proportional gain</translation>
    </message>
    <message>
        <source>力矩速度控制比例增益</source>
        <translation>Torque speed control proportional gain</translation>
    </message>
    <message>
        <source>力矩速度控制积分增益</source>
        <translation>Torque speed control integral gain</translation>
    </message>
    <message>
        <source>刹车位置控制比例增益</source>
        <translation>Brake position control proportional gain</translation>
    </message>
    <message>
        <source>刹车速度控制比例增益</source>
        <translation>Brake speed control proportional gain</translation>
    </message>
    <message>
        <source>刹车速度控制积分增益</source>
        <translation>Brake speed control integral gain</translation>
    </message>
    <message>
        <source>执行器功能参数</source>
        <translation>Actuator function parameters</translation>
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
        <source>软限位使能</source>
        <translation>Soft limit enable</translation>
    </message>
    <message>
        <source>软限位位置缓冲区大小</source>
        <translation>Soft limit position buffer size</translation>
    </message>
    <message>
        <source>电机参数</source>
        <translation>electric machine parameter</translation>
    </message>
    <message>
        <source>极对数</source>
        <translation>number of pole-pairs</translation>
    </message>
    <message>
        <source>相电阻</source>
        <translation>phase resistance</translation>
    </message>
    <message>
        <source>D轴电感</source>
        <translation>D-axis inductance</translation>
    </message>
    <message>
        <source>Q轴电感</source>
        <translation>Q-axis inductance</translation>
    </message>
    <message>
        <source>磁链系数</source>
        <translation>linkage coefficient</translation>
    </message>
    <message>
        <source>KV值</source>
        <translation>KV value</translation>
    </message>
    <message>
        <source>转子惯量</source>
        <translation>Rotor inertia</translation>
    </message>
    <message>
        <source>硬件参数</source>
        <translation>Hardware parameters</translation>
    </message>
    <message>
        <source>ADC最大值</source>
        <translation>ADC maximum</translation>
    </message>
    <message>
        <source>定时器频率</source>
        <translation>Timer frequency</translation>
    </message>
    <message>
        <source>是否为中央对齐模式</source>
        <translation>Whether it is in central alignment mode</translation>
    </message>
    <message>
        <source>PWM频率</source>
        <translation>PWM frequency</translation>
    </message>
    <message>
        <source>母线电压范围</source>
        <translation>Busbar voltage range</translation>
    </message>
    <message>
        <source>相电流范围</source>
        <translation>Phase current range</translation>
    </message>
    <message>
        <source>相电流偏置</source>
        <translation>Phase current bias</translation>
    </message>
    <message>
        <source>相电压范围</source>
        <translation>Phase voltage range</translation>
    </message>
    <message>
        <source>采样电阻数量</source>
        <translation>The number of sampling resistors</translation>
    </message>
    <message>
        <source>死区时间</source>
        <translation>dead-time</translation>
    </message>
    <message>
        <source>电流放大增益</source>
        <translation>Current amplification gain</translation>
    </message>
    <message>
        <source>预驱类型</source>
        <translation>Pre-drive type</translation>
    </message>
    <message>
        <source>强拖控制参数</source>
        <translation>Forced drag control parameters</translation>
    </message>
    <message>
        <source>强拖加速度</source>
        <translation>Strong drag acceleration</translation>
    </message>
    <message>
        <source>强拖速度</source>
        <translation>Strong dragging speed</translation>
    </message>
    <message>
        <source>强拖角度</source>
        <translation>Forcefully drag Angle</translation>
    </message>
    <message>
        <source>强拖电流</source>
        <translation>Strong drag current</translation>
    </message>
    <message>
        <source>强拖电压</source>
        <translation>Strong drag voltage</translation>
    </message>
    <message>
        <source>无感控制参数</source>
        <translation>Non-inductive control parameters</translation>
    </message>
    <message>
        <source>锁相环带宽</source>
        <translation>Phase-locked loop bandwidth</translation>
    </message>
    <message>
        <source>模型临界速度</source>
        <translation>Model critical velocity</translation>
    </message>
    <message>
        <source>锁相环速度滤波</source>
        <translation>Phase-locked loop velocity filtering</translation>
    </message>
    <message>
        <source>补偿速度</source>
        <translation>offset speed</translation>
    </message>
    <message>
        <source>补偿电流</source>
        <translation>offset current</translation>
    </message>
    <message>
        <source>补偿增益</source>
        <translation>offset gain</translation>
    </message>
    <message>
        <source>无传感器模式死区速度</source>
        <translation>Sensorless mode dead zone speed</translation>
    </message>
    <message>
        <source>开始融合的速度</source>
        <translation>The speed at which integration begins</translation>
    </message>
    <message>
        <source>力矩标定参数</source>
        <translation>Torque calibration parameters</translation>
    </message>
    <message>
        <source>转矩-&gt;电流多项式系数A</source>
        <translation>Torque -&gt; current polynomial coefficient A</translation>
    </message>
    <message>
        <source>转矩-&gt;电流多项式系数B</source>
        <translation>Torque -&gt; current polynomial coefficient B</translation>
    </message>
    <message>
        <source>转矩-&gt;电流多项式系数C</source>
        <translation>Torque -&gt; current polynomial coefficient C</translation>
    </message>
    <message>
        <source>电流-&gt;转矩多项式系数X</source>
        <translation>Current -&gt; torque polynomial coefficient X</translation>
    </message>
    <message>
        <source>电流-&gt;转矩多项式系数Y</source>
        <translation>Current -&gt; torque polynomial coefficient Y</translation>
    </message>
    <message>
        <source>电流-&gt;转矩多项式系数Z</source>
        <translation>Current -&gt; torque polynomial coefficient Z</translation>
    </message>
    <message>
        <source>力矩限幅</source>
        <translation>Torque limiting</translation>
    </message>
    <message>
        <source>摩擦补偿参数</source>
        <translation>Friction compensation parameters</translation>
    </message>
    <message>
        <source>库仑摩擦力</source>
        <translation>Coulomb friction force</translation>
    </message>
    <message>
        <source>最大静摩擦力</source>
        <translation>Maximum static friction force</translation>
    </message>
    <message>
        <source>粘滞摩擦系数</source>
        <translation>Viscous friction coefficient</translation>
    </message>
    <message>
        <source>死区速度</source>
        <translation>Dead zone velocity</translation>
    </message>
    <message>
        <source>摩擦补偿校准成功标志</source>
        <translation>Successful mark of friction compensation calibration</translation>
    </message>
    <message>
        <source>摩擦补偿百分比</source>
        <translation>Percentage of friction compensation</translation>
    </message>
    <message>
        <source>绕组温度电流参数</source>
        <translation>Winding temperature and current parameters</translation>
    </message>
    <message>
        <source>五次多项式系数5</source>
        <translation>The coefficient of the fivetic polynomial 5</translation>
    </message>
    <message>
        <source>五次多项式系数4</source>
        <translation>The coefficient of the fivetic polynomial 4</translation>
    </message>
    <message>
        <source>五次多项式系数3</source>
        <translation>The coefficient of the fivetic polynomial 3</translation>
    </message>
    <message>
        <source>五次多项式系数2</source>
        <translation>The coefficient of the fivetic polynomial 2</translation>
    </message>
    <message>
        <source>五次多项式系数1</source>
        <translation>The coefficient of the fivetic polynomial 1</translation>
    </message>
    <message>
        <source>五次多项式系数0</source>
        <translation>The coefficient of the fivetic polynomial 0</translation>
    </message>
    <message>
        <source>温度积分系数最大值</source>
        <translation>Maximum value of temperature integral coefficient</translation>
    </message>
    <message>
        <source>开始估算的最小电流</source>
        <translation>The minimum current to be estimated at the beginning</translation>
    </message>
    <message>
        <source>输入最大电流限制</source>
        <translation>Input maximum current limit</translation>
    </message>
    <message>
        <source>错误检测参数</source>
        <translation>Error detection parameters</translation>
    </message>
    <message>
        <source> Iq保护电流</source>
        <translation>Iq protection current</translation>
    </message>
    <message>
        <source> Iq保护电流时间 秒</source>
        <translation>Iq protection current time(seconds)</translation>
    </message>
    <message>
        <source> 芯片过温保护阈值</source>
        <translation>Over-temperature protection threshold of the chip</translation>
    </message>
    <message>
        <source> Mos过温保护阈值</source>
        <translation>Mos over-temperature protection threshold</translation>
    </message>
    <message>
        <source> 绕组过温保护阈值</source>
        <translation>Winding over-temperature protection threshold</translation>
    </message>
    <message>
        <source> 过温保护时间 秒</source>
        <translation>Over-temperature protection time(seconds)</translation>
    </message>
    <message>
        <source>Mos温度警告阈值</source>
        <translation>Mos temperature warning threshold</translation>
    </message>
    <message>
        <source>绕组温度警告阈值</source>
        <translation>Winding temperature warning threshold</translation>
    </message>
    <message>
        <source>位置限制最大值</source>
        <translation>Maximum position limit</translation>
    </message>
    <message>
        <source>位置限制最小值</source>
        <translation>Minimum value of position limitation</translation>
    </message>
    <message>
        <source>Mos过温恢复时间限制(ms)</source>
        <translation>Mos over-temperature recovery Time Limit (ms)</translation>
    </message>
    <message>
        <source>绕组过温恢复时间限制(ms)</source>
        <translation>Winding over-temperature recovery time limit (ms)</translation>
    </message>
    <message>
        <source>缺相检测最小速度(rads)</source>
        <translation>Minimum Speed for Phase Loss Detection (rads)</translation>
    </message>
    <message>
        <source>过压阈值</source>
        <translation>overvoltage threshold</translation>
    </message>
    <message>
        <source>低压阈值</source>
        <translation>Low-pressure threshold</translation>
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
    <message>
        <source>信息</source>
        <translation>info </translation>
    </message>
    <message>
        <source>版本号格式错误，未升级</source>
        <translation>Malformed version number; nothing was upgraded</translation>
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
<context>
    <name>UpgradeConfirmation</name>
    <message>
        <source>升级确认</source>
        <translation>Upgrade confirmation</translation>
    </message>
    <message>
        <source>正在准备进行固件升级，升级后的版本号为：</source>
        <translation>Firmware upgrade is being prepared.
The version number after the upgrade is:</translation>
    </message>
    <message>
        <source>通讯固件版本：</source>
        <translation>Comm FW version:</translation>
    </message>
    <message>
        <source>xx.xx.xx.xx</source>
        <translation>xx.xx.xx.xx</translation>
    </message>
    <message>
        <source>确认升级</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>驱动固件版本：</source>
        <translation>Driver FW version:</translation>
    </message>
    <message>
        <source>注：V1版本升级到V2版本，需要先升通信固件再升级驱动固件；
V2版本变更到V1版本，需要先升驱动固件再升级通信固件。</source>
        <translation>Note: To upgrade from version V1 to version V2,
you need to upgrade the comm first and then driver.
To change from version V2 to version V1,
you need to upgrade the driver first and then comm.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>自定义版本号无效</source>
        <translation>The custom version number is invalid</translation>
    </message>
    <message>
        <source>未配置文件服务器</source>
        <translation>No file server is configured</translation>
    </message>
    <message>
        <source>json解析失败</source>
        <translation>json parse failed</translation>
    </message>
    <message>
        <source>无网络,无法升级</source>
        <translation>There is no network and it cannot be upgraded</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notification</translation>
    </message>
    <message>
        <source>当前版本不支持目前所选择的升级方式，
请通过云端升级进行升级。</source>
        <translation>The current version does not support
the upgrade method you have chosen.
Please upgrade through the cloud.</translation>
    </message>
    <message>
        <source>当前版本不支持目前所选择的升级方式，
请通过生产版、开发版、测试版或自定义升级进行升级。</source>
        <translation>The current version does not support
the upgrade method you have chosen at present.
Please upgrade through the factory version,
development version, test version or custom upgrade.</translation>
    </message>
    <message>
        <source>当前所选择版本不一致，会导致升级失败。
无法直接升级，
请使用校验版本功能找到版本不一致的执行器，
并将该执行器升至同一版本后再进行升级</source>
        <translation>The currently selected version is inconsistent
which will result in the failure of the upgrade.
Direct upgrade is not possible.
Please use the version verification function
to find the actuator with inconsistent versions,
and upgrade it to the same version
before proceeding with the upgrade</translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation>Firmware version:</translation>
    </message>
</context>
</TS>
