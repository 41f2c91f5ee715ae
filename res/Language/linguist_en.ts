<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ActuatorProtocol</name>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>Connect</name>
    <message>
        <source>头</source>
        <translation>head</translation>
    </message>
    <message>
        <source>左臂</source>
        <translation>left arm</translation>
    </message>
    <message>
        <source>右臂</source>
        <translation>right arm</translation>
    </message>
    <message>
        <source>腰</source>
        <translation>waist</translation>
    </message>
    <message>
        <source>左腿</source>
        <translation>left leg</translation>
    </message>
    <message>
        <source>右腿</source>
        <translation>right leg</translation>
    </message>
    <message>
        <source>左前腿</source>
        <translation>left front leg</translation>
    </message>
    <message>
        <source>右前腿</source>
        <translation>right front leg</translation>
    </message>
    <message>
        <source>左后腿</source>
        <translation>left hind leg</translation>
    </message>
    <message>
        <source>右后腿</source>
        <translation>right hind leg</translation>
    </message>
    <message>
        <source>串联 Series</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>通讯</source>
        <translation>Comm</translation>
    </message>
    <message>
        <source>驱动</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>生产版</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>测试版</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>开发版</source>
        <translation>Dev</translation>
    </message>
    <message>
        <source>云端</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>自定义版本号</source>
        <translation>Custom version</translation>
    </message>
    <message>
        <source>自定义升级</source>
        <translation>Custom upgrade</translation>
    </message>
    <message>
        <source>下拉框选择</source>
        <translation>From the list</translation>
    </message>
    <message>
        <source>设置速度</source>
        <translation>Set velocity</translation>
    </message>
    <message>
        <source>使能</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>失能</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>校验版本</source>
        <translation>Check versions</translation>
    </message>
    <message>
        <source>整机自检</source>
        <translation>Self-check</translation>
    </message>
    <message>
        <source>导出执行器信息</source>
        <translation>Export actuator info</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>人型机器人</source>
        <translation>Humanoid</translation>
    </message>
    <message>
        <source>机械狗</source>
        <translation>Quadruped</translation>
    </message>
    <message>
        <source>半人马(ip未确定)</source>
        <translation>Centaur (provisional addresses)</translation>
    </message>
    <message>
        <source>WQ1N1/WQ1N2</source>
        <translation>WQ1N1/WQ1N2</translation>
    </message>
    <message>
        <source>WQ1N4/WQ2N1</source>
        <translation>WQ1N4/WQ2N1</translation>
    </message>
    <message>
        <source>速度(度/秒)</source>
        <translation>Velocity (deg/s)</translation>
    </message>
</context>
<context>
    <name>DataFileUpdater</name>
    <message>
        <source>警告,请重启</source>
        <translation>Restart needed</translation>
    </message>
    <message>
        <source>数据文件有更新</source>
        <translation>Data files updated</translation>
    </message>
    <message>
        <source>等待重启</source>
        <translation>Restart pending</translation>
    </message>
    <message>
        <source>数据文件无法读取</source>
        <translation>Data file damaged</translation>
    </message>
    <message>
        <source>%1 将重新下载</source>
        <translation>%1 will be downloaded again</translation>
    </message>
    <message>
        <source>无法读取，未采用</source>
        <translation>Unreadable, not taken</translation>
    </message>
    <message>
        <source>找不到服务器</source>
        <translation>Server not found</translation>
    </message>
    <message>
        <source>%1 秒内没有下载完</source>
        <translation>Not downloaded within %1 s</translation>
    </message>
    <message>
        <source>超过 %1 KiB 上限</source>
        <translation>Larger than the %1 KiB limit</translation>
    </message>
    <message>
        <source>服务器转到别处 (HTTP %1)，未跟随</source>
        <translation>Server redirects (HTTP %1), not followed</translation>
    </message>
    <message>
        <source>服务器回答 HTTP %1</source>
        <translation>Server answered HTTP %1</translation>
    </message>
    <message>
        <source>下载不完整</source>
        <translation>Download incomplete</translation>
    </message>
    <message>
        <source>服务器没有回答</source>
        <translation>No answer from the server</translation>
    </message>
    <message>
        <source>无法连接服务器</source>
        <translation>Cannot connect to the server</translation>
    </message>
</context>
<context>
    <name>DetailedConfig</name>
    <message>
        <source>参数列表</source>
        <translation>Parameter list</translation>
    </message>
    <message>
        <source>详细参数列表</source>
        <translation>Detailed parameters</translation>
    </message>
    <message>
        <source>执行器型号:</source>
        <translation>Actuator model:</translation>
    </message>
    <message>
        <source>子版本:</source>
        <translation>Sub-version:</translation>
    </message>
    <message>
        <source>参数名称</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>获取临时值</source>
        <translation>Live value</translation>
    </message>
    <message>
        <source>获取保存值</source>
        <translation>Saved value</translation>
    </message>
    <message>
        <source>设置值</source>
        <translation>New value</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;将“获取保存值”保存至指定目录&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;Save the saved values to a file of your choice&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>将“获取保存值”全部保存出来</source>
        <translation>Export all saved values</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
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
        <translation>File name to save (BIN)</translation>
    </message>
    <message>
        <source>配置参数导出失败</source>
        <translation>Configuration export failed</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Success</translation>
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
        <translation>Basic actuator parameters</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>减速比</source>
        <translation>Reduction ratio</translation>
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
        <translation>Maximum velocity</translation>
    </message>
    <message>
        <source>最大电流</source>
        <translation>Maximum current</translation>
    </message>
    <message>
        <source>最大力矩</source>
        <translation>Peak torque</translation>
    </message>
    <message>
        <source>最大加速度</source>
        <translation>Maximum acceleration</translation>
    </message>
    <message>
        <source>位置反馈滤波器截止频率</source>
        <translation>Position feedback filter cutoff</translation>
    </message>
    <message>
        <source>速度反馈滤波器截止频率</source>
        <translation>Velocity feedback filter cutoff</translation>
    </message>
    <message>
        <source>电流/力矩反馈滤波器截止频率</source>
        <translation>Current/torque feedback filter cutoff</translation>
    </message>
    <message>
        <source>执行器传感器参数</source>
        <translation>Actuator sensor parameters</translation>
    </message>
    <message>
        <source>绕组NTC系数</source>
        <translation>Winding NTC coefficient</translation>
    </message>
    <message>
        <source>绕组NTC分段函数MAX阻值</source>
        <translation>Winding NTC piecewise MAX resistance</translation>
    </message>
    <message>
        <source>绕组NTC分段函数高阻值</source>
        <translation>Winding NTC piecewise high resistance</translation>
    </message>
    <message>
        <source>绕组NTC分段函数中阻值</source>
        <translation>Winding NTC piecewise mid resistance</translation>
    </message>
    <message>
        <source>绕组NTC分段函数MIN阻值</source>
        <translation>Winding NTC piecewise MIN resistance</translation>
    </message>
    <message>
        <source>GND分压电阻</source>
        <translation>GND divider resistor</translation>
    </message>
    <message>
        <source>绕组NTC [MAX-高]段函数</source>
        <translation>Winding NTC [MAX-high] segment</translation>
    </message>
    <message>
        <source>绕组NTC [高-中]段函数</source>
        <translation>Winding NTC [high-mid] segment</translation>
    </message>
    <message>
        <source>绕组NTC [中-MIN]段函数</source>
        <translation>Winding NTC [mid-MIN] segment</translation>
    </message>
    <message>
        <source>MOS NTC系数</source>
        <translation>MOS NTC coefficient</translation>
    </message>
    <message>
        <source>MOS NTC分段函数MAX阻值</source>
        <translation>MOS NTC piecewise MAX resistance</translation>
    </message>
    <message>
        <source>MOS NTC分段函数高阻值</source>
        <translation>MOS NTC piecewise high resistance</translation>
    </message>
    <message>
        <source>MOS NTC分段函数中阻值</source>
        <translation>MOS NTC piecewise mid resistance</translation>
    </message>
    <message>
        <source>MOS NTC分段函数MIN阻值</source>
        <translation>MOS NTC piecewise MIN resistance</translation>
    </message>
    <message>
        <source>MOS NTC [MAX-高]段函数</source>
        <translation>MOS NTC [MAX-high] segment</translation>
    </message>
    <message>
        <source>MOS NTC [高-中]段函数</source>
        <translation>MOS NTC [high-mid] segment</translation>
    </message>
    <message>
        <source>MOS NTC [中-MIN]段函数</source>
        <translation>MOS NTC [mid-MIN] segment</translation>
    </message>
    <message>
        <source>FOC传感器类型</source>
        <translation>FOC sensor type</translation>
    </message>
    <message>
        <source>FOC传感器是否反向</source>
        <translation>FOC sensor reversed</translation>
    </message>
    <message>
        <source>出轴传感器类型</source>
        <translation>Output shaft sensor type</translation>
    </message>
    <message>
        <source>出轴传感器是否反向</source>
        <translation>Output shaft sensor reversed</translation>
    </message>
    <message>
        <source>出轴传感器偏置</source>
        <translation>Output shaft sensor offset</translation>
    </message>
    <message>
        <source>绕组NTC启用标志</source>
        <translation>Winding NTC enabled</translation>
    </message>
    <message>
        <source>执行器控制参数</source>
        <translation>Actuator control parameters</translation>
    </message>
    <message>
        <source>位置环分频</source>
        <translation>Position loop divider</translation>
    </message>
    <message>
        <source>电流位置控制比例增益</source>
        <translation>Position Kp (current mode)</translation>
    </message>
    <message>
        <source>电流位置控制微分增益</source>
        <translation>Position Kd (current mode)</translation>
    </message>
    <message>
        <source>速度环分频</source>
        <translation>Velocity loop divider</translation>
    </message>
    <message>
        <source>电流速度控制比例增益</source>
        <translation>Velocity Kp (current mode)</translation>
    </message>
    <message>
        <source>电流速度控制积分增益</source>
        <translation>Velocity Ki (current mode)</translation>
    </message>
    <message>
        <source>速度反馈低通滤波截止频率</source>
        <translation>Velocity feedback low-pass cutoff</translation>
    </message>
    <message>
        <source>电流环分频</source>
        <translation>Current loop divider</translation>
    </message>
    <message>
        <source>电流环带宽</source>
        <translation>Current loop bandwidth</translation>
    </message>
    <message>
        <source>电流环低频增益</source>
        <translation>Current loop low-frequency gain</translation>
    </message>
    <message>
        <source>PD环分频</source>
        <translation>PD loop divider</translation>
    </message>
    <message>
        <source>PD控制比例增益</source>
        <translation>PD control Kp</translation>
    </message>
    <message>
        <source>PD控制微分增益</source>
        <translation>PD control Kd</translation>
    </message>
    <message>
        <source>力矩位置控制比例增益</source>
        <translation>Position Kp (torque mode)</translation>
    </message>
    <message>
        <source>力矩速度控制比例增益</source>
        <translation>Velocity Kp (torque mode)</translation>
    </message>
    <message>
        <source>力矩速度控制积分增益</source>
        <translation>Velocity Ki (torque mode)</translation>
    </message>
    <message>
        <source>刹车位置控制比例增益</source>
        <translation>Position Kp (brake)</translation>
    </message>
    <message>
        <source>刹车速度控制比例增益</source>
        <translation>Velocity Kp (brake)</translation>
    </message>
    <message>
        <source>刹车速度控制积分增益</source>
        <translation>Velocity Ki (brake)</translation>
    </message>
    <message>
        <source>执行器功能参数</source>
        <translation>Actuator function parameters</translation>
    </message>
    <message>
        <source>控制模式</source>
        <translation>Control mode</translation>
    </message>
    <message>
        <source>FOC角度源选择</source>
        <translation>FOC angle source</translation>
    </message>
    <message>
        <source>摩擦补偿使能</source>
        <translation>Friction compensation enabled</translation>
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
        <translation>Soft limits enabled</translation>
    </message>
    <message>
        <source>软限位位置缓冲区大小</source>
        <translation>Soft limit position buffer size</translation>
    </message>
    <message>
        <source>电机参数</source>
        <translation>Motor parameters</translation>
    </message>
    <message>
        <source>极对数</source>
        <translation>Pole pairs</translation>
    </message>
    <message>
        <source>相电阻</source>
        <translation>Phase resistance</translation>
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
        <translation>Flux linkage</translation>
    </message>
    <message>
        <source>KV值</source>
        <translation>KV</translation>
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
        <translation>Centre-aligned PWM</translation>
    </message>
    <message>
        <source>PWM频率</source>
        <translation>PWM frequency</translation>
    </message>
    <message>
        <source>母线电压范围</source>
        <translation>Bus voltage range</translation>
    </message>
    <message>
        <source>相电流范围</source>
        <translation>Phase current range</translation>
    </message>
    <message>
        <source>相电流偏置</source>
        <translation>Phase current offset</translation>
    </message>
    <message>
        <source>相电压范围</source>
        <translation>Phase voltage range</translation>
    </message>
    <message>
        <source>采样电阻数量</source>
        <translation>Number of shunt resistors</translation>
    </message>
    <message>
        <source>死区时间</source>
        <translation>Dead time</translation>
    </message>
    <message>
        <source>电流放大增益</source>
        <translation>Current amplifier gain</translation>
    </message>
    <message>
        <source>预驱类型</source>
        <translation>Gate driver type</translation>
    </message>
    <message>
        <source>强拖控制参数</source>
        <translation>Open-loop start parameters</translation>
    </message>
    <message>
        <source>强拖加速度</source>
        <translation>Open-loop start acceleration</translation>
    </message>
    <message>
        <source>强拖速度</source>
        <translation>Open-loop start velocity</translation>
    </message>
    <message>
        <source>强拖角度</source>
        <translation>Open-loop start angle</translation>
    </message>
    <message>
        <source>强拖电流</source>
        <translation>Open-loop start current</translation>
    </message>
    <message>
        <source>强拖电压</source>
        <translation>Open-loop start voltage</translation>
    </message>
    <message>
        <source>无感控制参数</source>
        <translation>Sensorless control parameters</translation>
    </message>
    <message>
        <source>锁相环带宽</source>
        <translation>PLL bandwidth</translation>
    </message>
    <message>
        <source>模型临界速度</source>
        <translation>Model critical velocity</translation>
    </message>
    <message>
        <source>锁相环速度滤波</source>
        <translation>PLL velocity filter</translation>
    </message>
    <message>
        <source>补偿速度</source>
        <translation>Compensation velocity</translation>
    </message>
    <message>
        <source>补偿电流</source>
        <translation>Compensation current</translation>
    </message>
    <message>
        <source>补偿增益</source>
        <translation>Compensation gain</translation>
    </message>
    <message>
        <source>无传感器模式死区速度</source>
        <translation>Sensorless dead-zone velocity</translation>
    </message>
    <message>
        <source>开始融合的速度</source>
        <translation>Blending start velocity</translation>
    </message>
    <message>
        <source>力矩标定参数</source>
        <translation>Torque calibration parameters</translation>
    </message>
    <message>
        <source>转矩-&gt;电流多项式系数A</source>
        <translation>Torque-to-current coefficient A</translation>
    </message>
    <message>
        <source>转矩-&gt;电流多项式系数B</source>
        <translation>Torque-to-current coefficient B</translation>
    </message>
    <message>
        <source>转矩-&gt;电流多项式系数C</source>
        <translation>Torque-to-current coefficient C</translation>
    </message>
    <message>
        <source>电流-&gt;转矩多项式系数X</source>
        <translation>Current-to-torque coefficient X</translation>
    </message>
    <message>
        <source>电流-&gt;转矩多项式系数Y</source>
        <translation>Current-to-torque coefficient Y</translation>
    </message>
    <message>
        <source>电流-&gt;转矩多项式系数Z</source>
        <translation>Current-to-torque coefficient Z</translation>
    </message>
    <message>
        <source>力矩限幅</source>
        <translation>Torque limit</translation>
    </message>
    <message>
        <source>摩擦补偿参数</source>
        <translation>Friction compensation parameters</translation>
    </message>
    <message>
        <source>库仑摩擦力</source>
        <translation>Coulomb friction</translation>
    </message>
    <message>
        <source>最大静摩擦力</source>
        <translation>Maximum static friction</translation>
    </message>
    <message>
        <source>粘滞摩擦系数</source>
        <translation>Viscous friction coefficient</translation>
    </message>
    <message>
        <source>死区速度</source>
        <translation>Dead-zone velocity</translation>
    </message>
    <message>
        <source>摩擦补偿校准成功标志</source>
        <translation>Friction compensation calibrated</translation>
    </message>
    <message>
        <source>摩擦补偿百分比</source>
        <translation>Friction compensation percentage</translation>
    </message>
    <message>
        <source>绕组温度电流参数</source>
        <translation>Winding temperature current parameters</translation>
    </message>
    <message>
        <source>五次多项式系数5</source>
        <translation>Quintic polynomial coefficient 5</translation>
    </message>
    <message>
        <source>五次多项式系数4</source>
        <translation>Quintic polynomial coefficient 4</translation>
    </message>
    <message>
        <source>五次多项式系数3</source>
        <translation>Quintic polynomial coefficient 3</translation>
    </message>
    <message>
        <source>五次多项式系数2</source>
        <translation>Quintic polynomial coefficient 2</translation>
    </message>
    <message>
        <source>五次多项式系数1</source>
        <translation>Quintic polynomial coefficient 1</translation>
    </message>
    <message>
        <source>五次多项式系数0</source>
        <translation>Quintic polynomial coefficient 0</translation>
    </message>
    <message>
        <source>温度积分系数最大值</source>
        <translation>Maximum temperature integral coefficient</translation>
    </message>
    <message>
        <source>开始估算的最小电流</source>
        <translation>Minimum current to start estimating</translation>
    </message>
    <message>
        <source>输入最大电流限制</source>
        <translation>Input current limit</translation>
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
        <translation>Iq protection time (s)</translation>
    </message>
    <message>
        <source> 芯片过温保护阈值</source>
        <translation>Chip over-temperature threshold</translation>
    </message>
    <message>
        <source> Mos过温保护阈值</source>
        <translation>MOS over-temperature threshold</translation>
    </message>
    <message>
        <source> 绕组过温保护阈值</source>
        <translation>Winding over-temperature threshold</translation>
    </message>
    <message>
        <source> 过温保护时间 秒</source>
        <translation>Over-temperature protection time (s)</translation>
    </message>
    <message>
        <source>Mos温度警告阈值</source>
        <translation>MOS temperature warning threshold</translation>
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
        <translation>Minimum position limit</translation>
    </message>
    <message>
        <source>Mos过温恢复时间限制(ms)</source>
        <translation>MOS over-temperature recovery time limit (ms)</translation>
    </message>
    <message>
        <source>绕组过温恢复时间限制(ms)</source>
        <translation>Winding over-temperature recovery time limit (ms)</translation>
    </message>
    <message>
        <source>缺相检测最小速度(rads)</source>
        <translation>Phase-loss detection minimum velocity (rad/s)</translation>
    </message>
    <message>
        <source>过压阈值</source>
        <translation>Overvoltage threshold</translation>
    </message>
    <message>
        <source>低压阈值</source>
        <translation>Undervoltage threshold</translation>
    </message>
</context>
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
        <translation>Warning</translation>
    </message>
    <message>
        <source>%1的执行器存在有重复ip,请检查</source>
        <translation>More than one actuator answers at %1; check for duplicate IP addresses</translation>
    </message>
    <message>
        <source>通信固件:</source>
        <translation>COMM:</translation>
    </message>
    <message>
        <source>驱动固件:</source>
        <translation>DRV:</translation>
    </message>
    <message>
        <source>执行器无应答</source>
        <translation>No answer from the actuator</translation>
    </message>
    <message>
        <source>执行器%1秒无应答</source>
        <translation>No answer from the actuator for %1 s</translation>
    </message>
</context>
<context>
    <name>DialogBatchAdd</name>
    <message>
        <source>批量添加窗口</source>
        <translation>Batch add</translation>
    </message>
    <message>
        <source>批量添加</source>
        <translation>Batch add</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;双击对应ip,全选对应ip的所有属性&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;双击对应属性，全选所有ip的对应属性&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;Double-click an IP address to select all its quantities.&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;Double-click a quantity to select it for every IP address.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>ip</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>position</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>velocity</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>current</translation>
    </message>
    <message>
        <source>力矩</source>
        <translation>torque</translation>
    </message>
    <message>
        <source>mos温度</source>
        <translation>MOS temp</translation>
    </message>
    <message>
        <source>绕组温度</source>
        <translation>coil temp</translation>
    </message>
    <message>
        <source>执行位置</source>
        <translation>exec pos</translation>
    </message>
    <message>
        <source>执行速度</source>
        <translation>exec vel</translation>
    </message>
    <message>
        <source>执行电流</source>
        <translation>exec cur</translation>
    </message>
    <message>
        <source>错误码</source>
        <translation>error code</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>%1 已存在。
要替换它吗？</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>HttpThread</name>
    <message>
        <source>开始下载固件</source>
        <translation>Downloading firmware</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>获取固件失败</source>
        <translation>Firmware download failed</translation>
    </message>
    <message>
        <source>获取固件成功</source>
        <translation>Firmware downloaded</translation>
    </message>
    <message>
        <source>找不到本机ip</source>
        <translation>Cannot find this computer&apos;s IP address</translation>
    </message>
    <message>
        <source>配置参数设置失败</source>
        <translation>Configuration was not set</translation>
    </message>
    <message>
        <source>不是 http 或 https 地址</source>
        <translation>Not an http or https address</translation>
    </message>
    <message>
        <source>服务器回答状态 %1</source>
        <translation>The server answered with status %1</translation>
    </message>
    <message>
        <source>服务器用了未请求的编码 %1</source>
        <translation>The server used an encoding that was not asked for: %1</translation>
    </message>
    <message>
        <source>回答没有长度</source>
        <translation>The answer gives no length</translation>
    </message>
    <message>
        <source>文件超过 %1 MiB</source>
        <translation>The file is larger than %1 MiB</translation>
    </message>
    <message>
        <source>下载超时</source>
        <translation>The download timed out</translation>
    </message>
    <message>
        <source>回答头超过 %1 KiB</source>
        <translation>The answer&apos;s head is larger than %1 KiB</translation>
    </message>
    <message>
        <source>安全连接失败</source>
        <translation>The secure connection failed</translation>
    </message>
    <message>
        <source>无法连接服务器</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>只收到 %1 / %2 字节</source>
        <translation>Only %1 of %2 bytes arrived</translation>
    </message>
    <message>
        <source>回答在 %1 字节后中断</source>
        <translation>The answer broke off after %1 bytes</translation>
    </message>
    <message>
        <source>文件为空</source>
        <translation>The file is empty</translation>
    </message>
    <message>
        <source>获取固件失败：%1</source>
        <translation>Firmware download failed: %1</translation>
    </message>
</context>
<context>
    <name>Info</name>
    <message>
        <source>信息 Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>重启orx assistant</source>
        <translation>Restart app</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Reboot actuator</translation>
    </message>
    <message>
        <source>通信固件版本:</source>
        <translation>Comm FW version:</translation>
    </message>
    <message>
        <source>生产版</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>测试版</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>开发版</source>
        <translation>Dev</translation>
    </message>
    <message>
        <source>云端</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>自定义版本号</source>
        <translation>Custom version</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>下拉框选择</source>
        <translation>From the list</translation>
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
        <translation>Position (deg):</translation>
    </message>
    <message>
        <source>速度(deg/s):</source>
        <translation>Velocity (deg/s):</translation>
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
        <translation>MOS temp:</translation>
    </message>
    <message>
        <source>绕组温度:</source>
        <translation>Winding temp:</translation>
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
        <translation>Flags:</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>启用配置参数</source>
        <translation>Use control parameters</translation>
    </message>
    <message>
        <source>启用pid参数</source>
        <translation>Use PID parameters</translation>
    </message>
    <message>
        <source>启用双编功能</source>
        <translation>Dual encoder</translation>
    </message>
    <message>
        <source>绝编置零</source>
        <translation>Zero absolute encoder</translation>
    </message>
    <message>
        <source>pid:</source>
        <translation>PID:</translation>
    </message>
    <message>
        <source>位置环kp:</source>
        <translation>Position Kp:</translation>
    </message>
    <message>
        <source>速度环kp:</source>
        <translation>Velocity Kp:</translation>
    </message>
    <message>
        <source>速度环ki:</source>
        <translation>Velocity Ki:</translation>
    </message>
    <message>
        <source>pd控制kp:</source>
        <translation>PD Kp:</translation>
    </message>
    <message>
        <source>pd控制kd:</source>
        <translation>PD Kd:</translation>
    </message>
    <message>
        <source>网络信息:</source>
        <translation>Network:</translation>
    </message>
    <message>
        <source>uid:</source>
        <translation>UID:</translation>
    </message>
    <message>
        <source>MAC地址:</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>执行器sn:</source>
        <translation>Actuator SN:</translation>
    </message>
    <message>
        <source>减速机sn:</source>
        <translation>Gearbox SN:</translation>
    </message>
    <message>
        <source>PCBA sn:</source>
        <translation>PCBA SN:</translation>
    </message>
    <message>
        <source>IP地址:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>子网掩码:</source>
        <translation>Subnet mask:</translation>
    </message>
    <message>
        <source>网关:</source>
        <translation>Gateway:</translation>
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
        <translation>Config:</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>执行器型号:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>子版本:</source>
        <translation>Sub-version:</translation>
    </message>
    <message>
        <source>执行器方向:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>相序:</source>
        <translation>Phase order:</translation>
    </message>
    <message>
        <source>减速比:</source>
        <translation>Reduction ratio:</translation>
    </message>
    <message>
        <source>电机型号:</source>
        <translation>Motor model:</translation>
    </message>
    <message>
        <source>驱动板型号:</source>
        <translation>Driver board:</translation>
    </message>
    <message>
        <source>通讯板型号:</source>
        <translation>Comm board:</translation>
    </message>
    <message>
        <source>电流限幅:</source>
        <translation>Current limit:</translation>
    </message>
    <message>
        <source>电机最大速度:</source>
        <translation>Max velocity:</translation>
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
        <translation>Direction</translation>
    </message>
    <message>
        <source>减速比</source>
        <translation>Reduction ratio</translation>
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
        <translation>Maximum velocity</translation>
    </message>
    <message>
        <source>最大电流</source>
        <translation>Maximum current</translation>
    </message>
    <message>
        <source>最大力矩</source>
        <translation>Peak torque</translation>
    </message>
    <message>
        <source>最大加速度</source>
        <translation>Maximum acceleration</translation>
    </message>
    <message>
        <source>位置反馈滤波器截止频率</source>
        <translation>Position feedback filter cutoff</translation>
    </message>
    <message>
        <source>速度反馈滤波器截止频率</source>
        <translation>Velocity feedback filter cutoff</translation>
    </message>
    <message>
        <source>电流/力矩反馈滤波器截止频率</source>
        <translation>Current/torque feedback filter cutoff</translation>
    </message>
    <message>
        <source>位置环分频</source>
        <translation>Position loop divider</translation>
    </message>
    <message>
        <source>位置控制比例增益</source>
        <translation>Position control Kp</translation>
    </message>
    <message>
        <source>位置控制微分增益</source>
        <translation>Position control Kd</translation>
    </message>
    <message>
        <source>速度环分频</source>
        <translation>Velocity loop divider</translation>
    </message>
    <message>
        <source>速度控制比例增益</source>
        <translation>Velocity control Kp</translation>
    </message>
    <message>
        <source>速度控制积分增益</source>
        <translation>Velocity control Ki</translation>
    </message>
    <message>
        <source>速度反馈低通滤波截止频率</source>
        <translation>Velocity feedback low-pass cutoff</translation>
    </message>
    <message>
        <source>电流环分频</source>
        <translation>Current loop divider</translation>
    </message>
    <message>
        <source>电流环带宽</source>
        <translation>Current loop bandwidth</translation>
    </message>
    <message>
        <source>电流环低频增益</source>
        <translation>Current loop low-frequency gain</translation>
    </message>
    <message>
        <source>PD环分频</source>
        <translation>PD loop divider</translation>
    </message>
    <message>
        <source>PD控制比例增益</source>
        <translation>PD control Kp</translation>
    </message>
    <message>
        <source>PD控制微分增益</source>
        <translation>PD control Kd</translation>
    </message>
    <message>
        <source>开启udp log</source>
        <translation>Enable UDP log</translation>
    </message>
    <message>
        <source>ota消息已接收</source>
        <translation>Upgrade request received</translation>
    </message>
    <message>
        <source>重启消息已接收</source>
        <translation>Reboot request received</translation>
    </message>
    <message>
        <source>标识已获取</source>
        <translation>Flags read</translation>
    </message>
    <message>
        <source>标识已设置</source>
        <translation>Flags set</translation>
    </message>
    <message>
        <source>pid参数已获取</source>
        <translation>PID parameters read</translation>
    </message>
    <message>
        <source>pid参数已设置</source>
        <translation>PID parameters set</translation>
    </message>
    <message>
        <source>网络参数已获取</source>
        <translation>Network parameters read</translation>
    </message>
    <message>
        <source>控制参数已获取</source>
        <translation>Control parameters read</translation>
    </message>
    <message>
        <source>配置参数已获取</source>
        <translation>Configuration read</translation>
    </message>
    <message>
        <source>配置参数已设置</source>
        <translation>Configuration set</translation>
    </message>
    <message>
        <source>参数已设置</source>
        <translation>Parameters set</translation>
    </message>
    <message>
        <source>绝编已置零</source>
        <translation>Absolute encoder zeroed</translation>
    </message>
    <message>
        <source>当前未选择设备</source>
        <translation>No device selected</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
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
        <translation>Actuator SN check failed</translation>
    </message>
    <message>
        <source>减速机sn校验失败</source>
        <translation>Gearbox SN check failed</translation>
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
        <translation>Configuration file not found</translation>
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
        <translation>Info</translation>
    </message>
    <message>
        <source>版本号格式错误，未升级</source>
        <translation>Malformed version number; nothing was upgraded</translation>
    </message>
    <message>
        <source>升级请求未被接受，执行器回复：%1</source>
        <translation>Upgrade request not accepted; the actuator answered: %1</translation>
    </message>
    <message>
        <source>标识尚未获取，未设置</source>
        <translation>Flags not read yet; nothing was set</translation>
    </message>
    <message>
        <source>固件与执行器代别不符，未升级：%1</source>
        <translation>Firmware is for another actuator generation; not upgraded: %1</translation>
    </message>
    <message>
        <source>执行器在运动或保持位置，未设零点</source>
        <translation>Moving or holding: zero not set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>无错误</source>
        <translation>No error</translation>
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
        <translation>More</translation>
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
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>执行器%1未确认停止，请检查连接或失能</source>
        <translation>Actuator %1 has not confirmed that it stopped; check the connection or disable it</translation>
    </message>
    <message>
        <source>执行器%1失能后未确认静止，请检查连接</source>
        <translation>Actuator %1 has not confirmed that it is at rest after it was disabled; check the connection</translation>
    </message>
    <message>
        <source>执行器%1尚未确认停止或失能，再次搜索到时将继续</source>
        <translation>Actuator %1 has not yet confirmed its stop or disable; this continues once a search finds it again</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>执行器%1失能未确认，未发送升级请求，请检查连接</source>
        <translation>Actuator %1 did not confirm the disable; the upgrade was not sent. Check the connection</translation>
    </message>
    <message>
        <source>升级或运动进行中</source>
        <translation>Upgrade or motion running</translation>
    </message>
    <message>
        <source>数据记录进行中</source>
        <translation>Recording running</translation>
    </message>
</context>
<context>
    <name>Monitor</name>
    <message>
        <source>监控 Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>y轴自动缩放</source>
        <translation>Auto-scale Y</translation>
    </message>
    <message>
        <source>x轴实时滚动</source>
        <translation>Scroll X</translation>
    </message>
    <message>
        <source>频视图</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>拖动</source>
        <translation>Drag</translation>
    </message>
    <message>
        <source>框选放大</source>
        <translation>Box zoom</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;仅添加一条默认的波形,需要再添加后修改观察的属性和ip&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Adds one default curve; choose its actuator and quantity afterwards&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;支持删除所有在表格中被选中的波形&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Deletes every curve selected in the table&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>开启游标</source>
        <translation>Cursor on</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;支持批量添加所有ip的全部属性&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Adds any quantities of any actuators at once&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>批量添加</source>
        <translation>Batch add</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;支持保存为csv格式的表格&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Saves the curves as a CSV table&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>开始保存</source>
        <translation>Start saving</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;双击时域，所有时域勾选框被勾选&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;双击频域，所有频域勾选框被勾选&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Double-click &quot;Time&quot; to tick every time-domain box&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Double-click &quot;Freq&quot; to tick every spectrum box&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>时域</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>频域</source>
        <translation>Freq</translation>
    </message>
    <message>
        <source>名字</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>设备属性</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>点类型</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>线条类型</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>缩小比例</source>
        <translation>Divide by</translation>
    </message>
    <message>
        <source>竖直偏置</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>value(实时)</source>
        <translation>Value (live)</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>单点</source>
        <translation>single-point</translation>
    </message>
    <message>
        <source>十字</source>
        <translation>cross</translation>
    </message>
    <message>
        <source>圆形</source>
        <translation>round</translation>
    </message>
    <message>
        <source>星形</source>
        <translation>star</translation>
    </message>
    <message>
        <source>三角形</source>
        <translation>triangle</translation>
    </message>
    <message>
        <source>正方形</source>
        <translation>square</translation>
    </message>
    <message>
        <source>菱形</source>
        <translation>rhombus</translation>
    </message>
    <message>
        <source>倒三角形</source>
        <translation>inv triangle</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>direct</translation>
    </message>
    <message>
        <source>左侧步长</source>
        <translation>left</translation>
    </message>
    <message>
        <source>右侧步长</source>
        <translation>right</translation>
    </message>
    <message>
        <source>中间步长</source>
        <translation>middle</translation>
    </message>
    <message>
        <source>脉冲</source>
        <translation>pulse</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>position</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>velocity</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>current</translation>
    </message>
    <message>
        <source>力矩</source>
        <translation>torque</translation>
    </message>
    <message>
        <source>mos温度</source>
        <translation>MOS temp</translation>
    </message>
    <message>
        <source>绕组温度</source>
        <translation>coil temp</translation>
    </message>
    <message>
        <source>设置位置</source>
        <translation>set pos</translation>
    </message>
    <message>
        <source>设置速度</source>
        <translation>set vel</translation>
    </message>
    <message>
        <source>设置电流</source>
        <translation>set cur</translation>
    </message>
    <message>
        <source>设置力矩</source>
        <translation>set tor</translation>
    </message>
    <message>
        <source>设置PD位置</source>
        <translation>set PD pos</translation>
    </message>
    <message>
        <source>执行位置</source>
        <translation>exec pos</translation>
    </message>
    <message>
        <source>执行速度</source>
        <translation>exec vel</translation>
    </message>
    <message>
        <source>执行电流</source>
        <translation>exec cur</translation>
    </message>
    <message>
        <source>时域图</source>
        <translation>Time domain</translation>
    </message>
    <message>
        <source>频域图</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>结束保存</source>
        <translation>Stop saving</translation>
    </message>
    <message>
        <source>关闭游标</source>
        <translation>Cursor off</translation>
    </message>
    <message>
        <source>value(游标)</source>
        <translation>Value (cursor)</translation>
    </message>
    <message>
        <source>调整范围</source>
        <translation>Fit range</translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>数量为空</source>
        <translation>No curves to save</translation>
    </message>
    <message>
        <source>波形不支持保存</source>
        <translation>This curve cannot be saved</translation>
    </message>
    <message>
        <source>波形数据不存在</source>
        <translation>No curve data</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>请输入保存文件名(csv)</source>
        <translation>File name to save (CSV)</translation>
    </message>
    <message>
        <source>继续保存</source>
        <translation>Still recording</translation>
    </message>
    <message>
        <source>数据保存</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>%1 已存在。替换将删除这些文件，再写入本次记录。是否替换？</source>
        <translation>Already there: %1. Replacing deletes these files, then writes this recording. Replace?</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>NotifyManager</name>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>%1 未保存，原文件保留</source>
        <translation>%1 not saved, old file kept</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>FOC传感器类型</source>
        <translation>FOC sensor type</translation>
    </message>
    <message>
        <source>出轴传感器类型</source>
        <translation>Output shaft sensor type</translation>
    </message>
    <message>
        <source>FOC传感器是否反向</source>
        <translation>FOC sensor reversed</translation>
    </message>
    <message>
        <source>出轴传感器是否反向</source>
        <translation>Output shaft sensor reversed</translation>
    </message>
    <message>
        <source>控制模式</source>
        <translation>Control mode</translation>
    </message>
    <message>
        <source>FOC角度源选择</source>
        <translation>FOC angle source</translation>
    </message>
    <message>
        <source>摩擦补偿使能</source>
        <translation>Friction compensation enabled</translation>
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
        <translation>Centre-aligned PWM</translation>
    </message>
    <message>
        <source>绕组NTC启用标志</source>
        <translation>Winding NTC enabled</translation>
    </message>
    <message>
        <source>软限位使能</source>
        <translation>Soft limits enabled</translation>
    </message>
    <message>
        <source>预驱类型</source>
        <translation>Gate driver type</translation>
    </message>
</context>
<context>
    <name>Recorder</name>
    <message>
        <source>参考设备的数据曾中断，这段时间在记录中没有行</source>
        <translation>The reference actuator&apos;s data was interrupted; the recording has no rows for that time.</translation>
    </message>
    <message>
        <source>%1 有 %2 秒没有数据，记录中这段时间它的单元格为空</source>
        <translation>%1 sent no data for %2 s; its cells in the recording are empty for that time</translation>
    </message>
    <message>
        <source>%1 秒的数据未能保存，文件中在该处留有一个空行</source>
        <translation>%1 s of data could not be saved; an empty line in the file marks the place.</translation>
    </message>
    <message>
        <source>数据保存</source>
        <translation>Data saved</translation>
    </message>
    <message>
        <source>写入已恢复</source>
        <translation>Writing resumed</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>数据保存成功</source>
        <translation>Data saved</translation>
    </message>
    <message>
        <source>%1 共 %2 秒</source>
        <translation>%1 for %2 s in all</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>记录未结束时已关闭，数据保存在 %1</source>
        <translation>Closed during a recording; the data is kept in %1</translation>
    </message>
    <message>
        <source>%1 秒的行因写入失败未能保存</source>
        <translation>%1 s of rows could not be written</translation>
    </message>
    <message>
        <source>%1 之后 %2 秒</source>
        <translation>%2 s after %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>，共 %1 段 %2 秒</source>
        <translation>, %1 stretches, %2 s in all</translation>
    </message>
    <message>
        <source>参考执行器 %1 没有发送数据，这些时段在记录中没有行：%2</source>
        <translation>the reference actuator %1 sent no data, so the recording has no rows for these stretches: %2</translation>
    </message>
    <message>
        <source>设备列表清空后 %1 秒在记录中没有行</source>
        <translation>the recording has no rows for %1 s after the device list was cleared</translation>
    </message>
    <message>
        <source>其间 %1 发送的数据没有记入</source>
        <translation>what %1 sent meanwhile is in no row</translation>
    </message>
    <message>
        <source>以下执行器在记录中有空单元格：%1</source>
        <translation>these actuators have empty cells in the recording: %1</translation>
    </message>
    <message>
        <source>未能复制到所选位置，记录保存在 %1</source>
        <translation>Could not copy to the chosen place; the recording is kept in %1</translation>
    </message>
    <message>
        <source>已保存，但%1</source>
        <translation>Saved, but %1</translation>
    </message>
    <message>
        <source>%1 在记录中被删除，记录照常进行，结束保存时全部数据写入所选文件</source>
        <translation>%1 was deleted during the recording. The recording goes on; when saving ends, all of its data goes to the chosen file.</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>position</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>velocity</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>current</translation>
    </message>
    <message>
        <source>力矩</source>
        <translation>torque</translation>
    </message>
    <message>
        <source>mos温度</source>
        <translation>MOS temp</translation>
    </message>
    <message>
        <source>绕组温度</source>
        <translation>coil temp</translation>
    </message>
    <message>
        <source>执行位置</source>
        <translation>exec pos</translation>
    </message>
    <message>
        <source>执行速度</source>
        <translation>exec vel</translation>
    </message>
    <message>
        <source>执行电流</source>
        <translation>exec cur</translation>
    </message>
    <message>
        <source>错误码</source>
        <translation>error code</translation>
    </message>
    <message>
        <source>%1 的 %2</source>
        <translation>%2 of %1</translation>
    </message>
    <message>
        <source>记录未结束时已关闭；记录文件已被删除，%1 秒的数据没有保存</source>
        <translation>Closed before the recording ended; its file was deleted, and %1 s of data were not saved.</translation>
    </message>
    <message>
        <source>未能复制到所选位置，记录文件也已被删除：%1 秒的数据没有保存</source>
        <translation>Could not copy to the chosen place, and the recording file was deleted too: %1 s of data were not saved.</translation>
    </message>
</context>
<context>
    <name>RobotCheck</name>
    <message>
        <source>头部区域检查</source>
        <translation>Head</translation>
    </message>
    <message>
        <source>左臂区域检查</source>
        <translation>Left arm</translation>
    </message>
    <message>
        <source>右臂区域检查</source>
        <translation>Right arm</translation>
    </message>
    <message>
        <source>腰部区域检查</source>
        <translation>Waist</translation>
    </message>
    <message>
        <source>左腿区域检查</source>
        <translation>Left leg</translation>
    </message>
    <message>
        <source>右腿区域检查</source>
        <translation>Right leg</translation>
    </message>
    <message>
        <source>注意：驱动版本和通讯版本均未输入，不进行检查</source>
        <translation>Note: no driver or communication version entered; nothing is checked</translation>
    </message>
    <message>
        <source>%1%2丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在</source>
        <translation>%2 (%1) is missing. Leave the self-check and search again; if it is still missing, check that the actuator is connected</translation>
    </message>
    <message>
        <source>通讯版本未通过检查，其通讯版本为%1</source>
        <translation>communication version check failed: the actuator has %1</translation>
    </message>
    <message>
        <source>驱动版本未通过检查，其驱动版本为%1</source>
        <translation>driver version check failed: the actuator has %1</translation>
    </message>
    <message>
        <source>目前所有存在的执行器,版本均检查通过</source>
        <translation>Every actuator present passed the version check</translation>
    </message>
    <message>
        <source>注意：驱动版本未输入，将只检查通讯版本</source>
        <translation>Note: no driver version entered; only the communication version is checked</translation>
    </message>
    <message>
        <source>注意：通讯版本未输入，将只检查驱动版本</source>
        <translation>Note: no communication version entered; only the driver version is checked</translation>
    </message>
    <message>
        <source>%1丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在</source>
        <translation>%1 is missing. Leave the self-check and search again; if it is still missing, check that the actuator is connected</translation>
    </message>
    <message>
        <source>执行器配置错误,正确的配置版本为%1正确的配置子版本为%2,当前的配置型号未知，当前的配置子版本未知，无执行器配置型号为当前配置</source>
        <translation>wrong configuration: expected %1, sub-version %2; the actuator&apos;s configuration and sub-version are unknown</translation>
    </message>
    <message>
        <source>执行器配置错误,正确的配置版本为%1正确的配置子版本为%2,当前的配置型号为%3,当前的配置子版本为%4</source>
        <translation>wrong configuration: expected %1, sub-version %2; the actuator has %3, sub-version %4</translation>
    </message>
    <message>
        <source>目前所有存在的执行器,配置均检查通过</source>
        <translation>Every actuator present passed the configuration check</translation>
    </message>
    <message>
        <source>注意:当前检查机型为WQ1-N2,该机型执行器配置检查中,不检查通讯板型号,对于最大电流,与设定值的误差小于1即为该项通过。</source>
        <translation>Note: for the WQ1-N2 the configuration check skips the communication board model, and the maximum current passes within 1 of its set value.</translation>
    </message>
    <message>
        <source>上一步(机型选择)</source>
        <translation>Previous (robot model)</translation>
    </message>
    <message>
        <source>下一步(版本检查)</source>
        <translation>Next (version check)</translation>
    </message>
    <message>
        <source>上一步(ip检查)</source>
        <translation>Previous (IP check)</translation>
    </message>
    <message>
        <source>下一步(配置检查)</source>
        <translation>Next (configuration check)</translation>
    </message>
    <message>
        <source>上一步(版本检查)</source>
        <translation>Previous (version check)</translation>
    </message>
    <message>
        <source>下一步(装配准确性检查)</source>
        <translation>Next (assembly check)</translation>
    </message>
    <message>
        <source>上一步(配置检查)</source>
        <translation>Previous (configuration check)</translation>
    </message>
    <message>
        <source>头部</source>
        <translation>head</translation>
    </message>
    <message>
        <source>左侧手臂</source>
        <translation>left arm</translation>
    </message>
    <message>
        <source>右侧手臂</source>
        <translation>right arm</translation>
    </message>
    <message>
        <source>腰部</source>
        <translation>waist</translation>
    </message>
    <message>
        <source>左腿</source>
        <translation>left leg</translation>
    </message>
    <message>
        <source>右腿</source>
        <translation>right leg</translation>
    </message>
    <message>
        <source>编码器</source>
        <translation>encoder</translation>
    </message>
    <message>
        <source>您所选择的机器人类型暂不支持自检，请联网自动更新配置文件,若仍不成功请耐心等待后续支持</source>
        <translation>The self-check does not support this robot model yet. Connect to the internet so that the data files update; if that does not help, support will come in a later release</translation>
    </message>
    <message>
        <source>以上ip对应执行器未搜索到，请退出自检后，重新尝试搜索后再进行自检,若仍搜索不到，请检查ip是否配置错误，以及执行器是否正常</source>
        <translation>The actuators at the addresses above were not found. Leave the self-check, search again and restart the self-check. If they are still not found, check their IP configuration and the actuators themselves</translation>
    </message>
    <message>
        <source>所有执行器均存在，ip自检一切正常。</source>
        <translation>All actuators are present; the IP check passed.</translation>
    </message>
    <message>
        <source>您所选择的机器人类型无任何一个存在的ip,无法进行版本检查</source>
        <translation>None of this robot model&apos;s actuators was found; the version check cannot run</translation>
    </message>
    <message>
        <source>检查中...</source>
        <translation>Checking...</translation>
    </message>
    <message>
        <source>您所选择的机器人类型无任何一个存在的ip,无法进行配置检查</source>
        <translation>None of this robot model&apos;s actuators was found; the configuration check cannot run</translation>
    </message>
    <message>
        <source>正转示意图</source>
        <translation>Forward rotation</translation>
    </message>
    <message>
        <source>反转示意图</source>
        <translation>Reverse rotation</translation>
    </message>
    <message>
        <source>该区域ip均不存在,无法进行装配准确性检查</source>
        <translation>None of this area&apos;s actuators was found; the assembly check cannot run</translation>
    </message>
    <message>
        <source>机型配置文件中ip为%1的执行器缺少有效的临时pid参数(%2),已中止该执行器的检查,请点击跳过</source>
        <translation>The robot-type file has no valid temporary pid parameter (%2) for the actuator with ip %1. Its check has been stopped; please click Skip</translation>
    </message>
    <message>
        <source>正在进行ip为%1的执行器进行装配准确性检查的准备工作</source>
        <translation>Preparing the assembly check of the actuator at %1</translation>
    </message>
    <message>
        <source>ip为%1的执行器丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在</source>
        <translation>The actuator at %1 is missing. Leave the self-check and search again; if it is still missing, check that the actuator is connected</translation>
    </message>
    <message>
        <source>ip为%1的执行器的装配准确性检查的准备工作已完成,是否进行正转检测,正转前请保证电机能够正转不会被卡死(是请点击继续，否请点击跳过)</source>
        <translation>The actuator at %1 is ready for its assembly check. Make sure it can turn forward without jamming, then click Continue to turn it forward, or Skip.</translation>
    </message>
    <message>
        <source>ip为%1的执行器获取位置失败</source>
        <translation>Reading the position of the actuator at %1 failed</translation>
    </message>
    <message>
        <source>ip为%1的执行器获取不到最新的位置数据,请重试</source>
        <translation>No fresh position from the actuator at %1; please retry</translation>
    </message>
    <message>
        <source>ip为%1的执行器,正在开始正转</source>
        <translation>The actuator at %1 is turning forward</translation>
    </message>
    <message>
        <source>ip为%1的执行器,正在开始反转</source>
        <translation>The actuator at %1 is turning in reverse</translation>
    </message>
    <message>
        <source>ip为%1的执行器正转到位,请人工观察运动方向以及运动电机是否正常,(继续将进行反转操作)</source>
        <translation>The actuator at %1 has turned forward. Check the direction and that the motor ran smoothly. (Continue turns it in reverse.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数,以及对ip为%2的执行器进行装配准确性检查的准备工作)</source>
        <translation>The actuator at %1 has turned in reverse. Check the direction and that the motor ran smoothly. (Continue restores its temporary PID parameters and prepares the actuator at %2.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数)</source>
        <translation>The actuator at %1 has turned in reverse. Check the direction and that the motor ran smoothly. (Continue restores its temporary PID parameters.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器7秒未到位,已失能</source>
        <translation>The actuator at %1 did not reach its target within 7 s and was disabled</translation>
    </message>
    <message>
        <source>ip为%1的执行器的临时pid参数已经恢复,继续将对ip为%2的执行进行装配性检查的准备功能</source>
        <translation>The temporary PID parameters of the actuator at %1 are restored; Continue prepares the assembly check of the actuator at %2</translation>
    </message>
    <message>
        <source>ip为%1的执行器的临时pid参数已经恢复</source>
        <translation>The temporary PID parameters of the actuator at %1 are restored</translation>
    </message>
    <message>
        <source>正在恢复ip为%1执行器原本的pid参数</source>
        <translation>Restoring the original PID parameters of the actuator at %1</translation>
    </message>
    <message>
        <source>该区域的所有存在的执行器均检查完毕,继续将检测下一区域的执行器</source>
        <translation>Every actuator present in this area is checked; Continue moves on to the next area</translation>
    </message>
    <message>
        <source>装配准确性检查完成,请退出</source>
        <translation>The assembly check is complete; you can exit</translation>
    </message>
    <message>
        <source>整机自检</source>
        <translation>Robot self-check</translation>
    </message>
    <message>
        <source>机型选择</source>
        <translation>Robot model</translation>
    </message>
    <message>
        <source>请选择需要进行整机自检的机型:</source>
        <translation>Robot model to check:</translation>
    </message>
    <message>
        <source>WQ1-N2</source>
        <translation>WQ1-N2</translation>
    </message>
    <message>
        <source>WQ2-N5</source>
        <translation>WQ2-N5</translation>
    </message>
    <message>
        <source>ip检查</source>
        <translation>IP check</translation>
    </message>
    <message>
        <source>ip检查结果为:</source>
        <translation>IP check result:</translation>
    </message>
    <message>
        <source>版本检查</source>
        <translation>Version check</translation>
    </message>
    <message>
        <source>通讯版本:</source>
        <translation>Comm version:</translation>
    </message>
    <message>
        <source>驱动版本:</source>
        <translation>Driver version:</translation>
    </message>
    <message>
        <source>开始版本自检</source>
        <translation>Check versions</translation>
    </message>
    <message>
        <source>版本检查结果为:</source>
        <translation>Version check result:</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>执行器配置检查</source>
        <translation>Configuration check</translation>
    </message>
    <message>
        <source>执行器配置检查结果为:</source>
        <translation>Configuration check result:</translation>
    </message>
    <message>
        <source>执行器装配准确性检查</source>
        <translation>Assembly check</translation>
    </message>
    <message>
        <source>头</source>
        <translation>head</translation>
    </message>
    <message>
        <source>左臂</source>
        <translation>left arm</translation>
    </message>
    <message>
        <source>右臂</source>
        <translation>right arm</translation>
    </message>
    <message>
        <source>腰</source>
        <translation>waist</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>失能</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>%1%2</source>
        <comment>the area&apos;s name, then the actuator&apos;s address</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>,</source>
        <comment>before each failed check of an actuator</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>%1%2</source>
        <comment>the actuator&apos;s address, then the picture&apos;s caption</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>第三代执行器，配置未检查</source>
        <translation>third-generation actuator, configuration not checked</translation>
    </message>
    <message>
        <source>您所选择的机器人类型暂不支持自检：没有该机型的数据，且设置中未配置文件服务器，无法更新数据文件</source>
        <translation>The selected robot type cannot be self-checked: there are no data for it, and no file server is set in the settings to update the data file from</translation>
    </message>
    <message>
        <source>ip为%1的执行器正在执行其他页面发出的设定值，已将其停止后开始检查</source>
        <translation>The actuator at %1 was following set-points sent from another page; they were stopped before the check began</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>ip为%1的执行器已失能,本次转动未完成(继续将重新进行该转动)</source>
        <translation>The actuator at %1 was disabled; this turn was not completed. (Continue runs it again.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器已收到其他指令,本次转动未完成(继续将重新进行该转动)</source>
        <translation>The actuator at %1 was given another command; this turn was not completed. (Continue runs it again.)</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>确定校准执行器吗？</source>
        <translation>Calibrate the actuator?</translation>
    </message>
    <message>
        <source>请输入保存文件名(pdf)</source>
        <translation>File name to save (PDF)</translation>
    </message>
    <message>
        <source>生成波形</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>实际位置</source>
        <translation>actual position</translation>
    </message>
    <message>
        <source>目标位置</source>
        <translation>target position</translation>
    </message>
    <message>
        <source>实际速度</source>
        <translation>actual velocity</translation>
    </message>
    <message>
        <source>目标速度</source>
        <translation>target velocity</translation>
    </message>
    <message>
        <source>实际电流</source>
        <translation>actual current</translation>
    </message>
    <message>
        <source>目标电流</source>
        <translation>target current</translation>
    </message>
    <message>
        <source>实际力矩</source>
        <translation>actual torque</translation>
    </message>
    <message>
        <source>目标力矩</source>
        <translation>target torque</translation>
    </message>
    <message>
        <source>mos温度</source>
        <translation>MOS temperature</translation>
    </message>
    <message>
        <source>绕组温度</source>
        <translation>winding temperature</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>当前未选择设备</source>
        <translation>No device selected</translation>
    </message>
    <message>
        <source>请输入有效的数字</source>
        <translation>Please enter a valid number</translation>
    </message>
    <message>
        <source>所选设备已改变，使能已取消</source>
        <translation>The selected device changed: enabling cancelled</translation>
    </message>
    <message>
        <source>没有最新的位置数据，未使能</source>
        <translation>No fresh position sample: the actuator was not enabled</translation>
    </message>
    <message>
        <source>所选设备已改变，校准已取消</source>
        <translation>The selected device changed: calibration cancelled</translation>
    </message>
    <message>
        <source>pid_imm参数已获取</source>
        <translation>pid_imm parameters read</translation>
    </message>
    <message>
        <source>pid_imm参数已设置</source>
        <translation>pid_imm parameters set</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>N*m</source>
        <translation>N*m</translation>
    </message>
    <message>
        <source>°C</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>线性变频正弦</source>
        <translation>linear chirp</translation>
    </message>
    <message>
        <source>时间变频正弦</source>
        <translation>stepped sine, timed</translation>
    </message>
    <message>
        <source>周期变频正弦</source>
        <translation>stepped sine, by periods</translation>
    </message>
    <message>
        <source>正弦</source>
        <translation>sine</translation>
    </message>
    <message>
        <source>方波</source>
        <translation>square</translation>
    </message>
    <message>
        <source>三角波</source>
        <translation>triangle</translation>
    </message>
    <message>
        <source>梯形波</source>
        <translation>trapezoid</translation>
    </message>
    <message>
        <source>锯齿波</source>
        <translation>sawtooth</translation>
    </message>
    <message>
        <source>位置模式</source>
        <translation>Position mode</translation>
    </message>
    <message>
        <source>速度模式</source>
        <translation>Velocity mode</translation>
    </message>
    <message>
        <source>电流模式</source>
        <translation>Current mode</translation>
    </message>
    <message>
        <source>电流前馈(A):</source>
        <translation>Current FF (A):</translation>
    </message>
    <message>
        <source>目标电流(A):</source>
        <translation>Target current (A):</translation>
    </message>
    <message>
        <source>设置电流</source>
        <translation>Set current</translation>
    </message>
    <message>
        <source>力矩-位置模式</source>
        <translation>Torque position mode</translation>
    </message>
    <message>
        <source>力矩-速度模式</source>
        <translation>Torque velocity mode</translation>
    </message>
    <message>
        <source>力矩模式</source>
        <translation>Torque mode</translation>
    </message>
    <message>
        <source>力矩前馈(N·m):</source>
        <translation>Torque FF (N·m):</translation>
    </message>
    <message>
        <source>目标力矩(N·m):</source>
        <translation>Target torque (N·m):</translation>
    </message>
    <message>
        <source>设置力矩</source>
        <translation>Set torque</translation>
    </message>
    <message>
        <source>天</source>
        <translation>d</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>h</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>min</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>绝对时间:%1
实际值 = %2
相对时间 = %3</source>
        <translation>Absolute time: %1
Actual = %2
Relative time = %3</translation>
    </message>
    <message>
        <source>绝对时间:%1
mos值 = %2
绕组值 = %3
相对时间 = %4</source>
        <translation>Absolute time: %1
MOS = %2
Winding = %3
Relative time = %4</translation>
    </message>
    <message>
        <source>绝对时间:%1
实际值 = %2 目标值 = %3
相对时间 = %4</source>
        <translation>Absolute time: %1
Actual = %2, target = %3
Relative time = %4</translation>
    </message>
    <message>
        <source>调整范围</source>
        <translation>Fit range</translation>
    </message>
    <message>
        <source>运动 Run</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>pos</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>vel</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>cur</translation>
    </message>
    <message>
        <source>力矩</source>
        <translation>tor</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>temp</translation>
    </message>
    <message>
        <source>波形暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>使能电机</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>失能电机</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>校准电机</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>重置图表</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>导出pdf</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>pid_imm:</source>
        <translation>pid_imm:</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>位置环kp:</source>
        <translation>Position Kp:</translation>
    </message>
    <message>
        <source>速度环kp:</source>
        <translation>Velocity Kp:</translation>
    </message>
    <message>
        <source>速度环ki:</source>
        <translation>Velocity Ki:</translation>
    </message>
    <message>
        <source>pd控制kp:</source>
        <translation>PD Kp:</translation>
    </message>
    <message>
        <source>pd控制kd:</source>
        <translation>PD Kd:</translation>
    </message>
    <message>
        <source>位置模式:</source>
        <translation>Position mode:</translation>
    </message>
    <message>
        <source>目标位置(deg):</source>
        <translation>Target pos (deg):</translation>
    </message>
    <message>
        <source>目标速度(deg/s):</source>
        <translation>Target vel (deg/s):</translation>
    </message>
    <message>
        <source>设置位置</source>
        <translation>Set pos</translation>
    </message>
    <message>
        <source>相对位置</source>
        <translation>Relative</translation>
    </message>
    <message>
        <source>速度模式:</source>
        <translation>Velocity mode:</translation>
    </message>
    <message>
        <source>设置速度</source>
        <translation>Set vel</translation>
    </message>
    <message>
        <source>电流模式:</source>
        <translation>Current mode:</translation>
    </message>
    <message>
        <source>PD模式:</source>
        <translation>PD mode:</translation>
    </message>
    <message>
        <source>力矩前馈(Nm):</source>
        <translation>Torque FF (N·m):</translation>
    </message>
    <message>
        <source>设置PD指令</source>
        <translation>Set PD</translation>
    </message>
    <message>
        <source>停止发送</source>
        <translation>Stop sending</translation>
    </message>
    <message>
        <source>设置前馈参数</source>
        <translation>Set feedforward</translation>
    </message>
    <message>
        <source>力矩控制模式</source>
        <translation>Torque control mode</translation>
    </message>
    <message>
        <source>简易模式</source>
        <translation>Simple</translation>
    </message>
    <message>
        <source>波形选择:</source>
        <translation>Waveform:</translation>
    </message>
    <message>
        <source>开始时间(s):</source>
        <translation>Start (s):</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;+号代表波形生成其实时间为相对时间&lt;/p&gt;&lt;p&gt;无+号代表绝对时间&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;With a leading + the start time counts from now&lt;/p&gt;&lt;p&gt;Without it, the time is absolute&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>相对时间</source>
        <translation>Relative</translation>
    </message>
    <message>
        <source>周期循环</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>振幅:</source>
        <translation>Amplitude:</translation>
    </message>
    <message>
        <source>初始频率(Hz):</source>
        <translation>Start freq (Hz):</translation>
    </message>
    <message>
        <source>相位(rad):</source>
        <translation>Phase (rad):</translation>
    </message>
    <message>
        <source>结束频率(Hz):</source>
        <translation>End freq (Hz):</translation>
    </message>
    <message>
        <source>偏置:</source>
        <translation>Offset:</translation>
    </message>
    <message>
        <source>变频幅度(Hz):</source>
        <translation>Freq step (Hz):</translation>
    </message>
    <message>
        <source>频率(Hz):</source>
        <translation>Freq (Hz):</translation>
    </message>
    <message>
        <source>变频时间(s):</source>
        <translation>Step time (s):</translation>
    </message>
    <message>
        <source>时长(s):</source>
        <translation>Duration (s):</translation>
    </message>
    <message>
        <source>变频周期数:</source>
        <translation>Periods per step:</translation>
    </message>
    <message>
        <source>x轴自动缩放</source>
        <translation>Auto-scale X</translation>
    </message>
    <message>
        <source>高级模式</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>实际值:</source>
        <translation>Actual:</translation>
    </message>
    <message>
        <source>目标值:</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>平均值:</source>
        <translation>Mean:</translation>
    </message>
    <message>
        <source>最大值:</source>
        <translation>Max:</translation>
    </message>
    <message>
        <source>最小值:</source>
        <translation>Min:</translation>
    </message>
    <message>
        <source>有效值:</source>
        <translation>RMS:</translation>
    </message>
    <message>
        <source>mos实际值:</source>
        <translation>MOS act:</translation>
    </message>
    <message>
        <source>mos最大值:</source>
        <translation>MOS max:</translation>
    </message>
    <message>
        <source>mos最小值:</source>
        <translation>MOS min:</translation>
    </message>
    <message>
        <source>绕组实际值:</source>
        <translation>Coil act:</translation>
    </message>
    <message>
        <source>绕组最大值:</source>
        <translation>Coil max:</translation>
    </message>
    <message>
        <source>绕组最小值:</source>
        <translation>Coil min:</translation>
    </message>
    <message>
        <source>fast接口不支持力矩</source>
        <translation>FAST on: no torque</translation>
    </message>
    <message>
        <source>没有最新的位置数据，未发送</source>
        <translation>Position too old: not sent</translation>
    </message>
    <message>
        <source>位置波形图  时间 (s)</source>
        <translation>Position  Time (s)</translation>
    </message>
    <message>
        <source>度</source>
        <translation>degree</translation>
    </message>
    <message>
        <source>速度波形图  时间 (s)</source>
        <translation>Velocity  Time (s)</translation>
    </message>
    <message>
        <source>度/秒</source>
        <translation>degree/s</translation>
    </message>
    <message>
        <source>电流波形图  时间 (s)</source>
        <translation>Current  Time (s)</translation>
    </message>
    <message>
        <source>力矩波形图  时间 (s)</source>
        <translation>Torque  Time (s)</translation>
    </message>
    <message>
        <source>温度波形图  时间 (s)</source>
        <translation>Temperature  Time (s)</translation>
    </message>
    <message>
        <source>PDF导出失败</source>
        <translation>PDF export failed</translation>
    </message>
    <message>
        <source>执行器%1已收到其他指令，使能已取消</source>
        <translation>The actuator at %1 was sent another command meanwhile; enabling cancelled</translation>
    </message>
    <message>
        <source>执行器%1已收到其他指令，校准已取消</source>
        <translation>The actuator at %1 was sent another command meanwhile; calibration cancelled</translation>
    </message>
</context>
<context>
    <name>SeriesPage</name>
    <message>
        <source>串联</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>IP%1不存在</source>
        <translation>IP %1 not found</translation>
    </message>
    <message>
        <source>请输入保存文件名(csv)</source>
        <translation>File name to save (CSV)</translation>
    </message>
    <message>
        <source>开始导出</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>执行器SN</source>
        <translation>actuator SN</translation>
    </message>
    <message>
        <source>减速机SN</source>
        <translation>gearbox SN</translation>
    </message>
    <message>
        <source>PCBA SN</source>
        <translation>PCBA SN</translation>
    </message>
    <message>
        <source>通讯版本</source>
        <translation>Communication version</translation>
    </message>
    <message>
        <source>驱动版本</source>
        <translation>Driver version</translation>
    </message>
    <message>
        <source>执行器配置</source>
        <translation>ctrl param</translation>
    </message>
    <message>
        <source>执行器子版本</source>
        <translation>Sub-version</translation>
    </message>
    <message>
        <source>执行器方向</source>
        <translation>A direction</translation>
    </message>
    <message>
        <source>相序</source>
        <translation>M direction</translation>
    </message>
    <message>
        <source>减速比</source>
        <translation>reduction ratio</translation>
    </message>
    <message>
        <source>电机型号</source>
        <translation>M type</translation>
    </message>
    <message>
        <source>驱动板型号</source>
        <translation>Driver PCB</translation>
    </message>
    <message>
        <source>通讯板型号</source>
        <translation>Comm PCB</translation>
    </message>
    <message>
        <source>电流限幅</source>
        <translation>Max current</translation>
    </message>
    <message>
        <source>电机最大速度</source>
        <translation>Max speed</translation>
    </message>
    <message>
        <source>电机最大加速度</source>
        <translation>Max acceleration</translation>
    </message>
    <message>
        <source>配置参数(0:关闭，1开启）</source>
        <translation>ctrl parameters(0: Off， 1: On)</translation>
    </message>
    <message>
        <source>pid参数(0:关闭，1开启）</source>
        <translation>pid parameters(0: Off， 1: On)</translation>
    </message>
    <message>
        <source>双编功能(0:关闭，1开启）</source>
        <translation>dual encoding(0: Off， 1: On)</translation>
    </message>
    <message>
        <source>导出完成</source>
        <translation>Export completed</translation>
    </message>
    <message>
        <source>以下执行器未全部应答，其未读到的数据留空：%1</source>
        <translation>These actuators did not answer every request; what was not read is left empty: %1</translation>
    </message>
    <message>
        <source>以下执行器与固件代别不符，未升级：%1</source>
        <translation>Firmware is for another actuator generation; these actuators were not upgraded: %1</translation>
    </message>
    <message>
        <source>请输入有效的数字</source>
        <translation>Please enter a valid number</translation>
    </message>
    <message>
        <source>没有可升级的执行器</source>
        <translation>No actuator to upgrade</translation>
    </message>
    <message>
        <source>没有可升级的执行器，所勾选的均与固件代别不符：%1</source>
        <translation>No actuator to upgrade: every ticked one is of another generation than the firmware: %1</translation>
    </message>
    <message>
        <source>自检前已停止执行器%1的运动</source>
        <translation>The self-check stopped the motion of %1 before it opened</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>请选择想要更新的版本:</source>
        <translation>Version to install:</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>关于此ORX_Assistant版本:</source>
        <translation>About this ORX Assistant version:</translation>
    </message>
    <message>
        <source>启用fast接口</source>
        <translation>Enable the fast channel</translation>
    </message>
    <message>
        <source>语言(language):</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>中文(Chinese)</source>
        <translation>中文(Chinese)</translation>
    </message>
    <message>
        <source>英文(English)</source>
        <translation>English</translation>
    </message>
    <message>
        <source>开启文件大小检测</source>
        <translation>Warn when wave data grows large</translation>
    </message>
    <message>
        <source>开启sn修改功能</source>
        <translation>Allow editing serial numbers</translation>
    </message>
    <message>
        <source>启动执行器配置具体修改功能</source>
        <translation>Allow editing configuration values of 1st/2nd-generation actuators</translation>
    </message>
    <message>
        <source>保存配置(Save Configuration)</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>注意:上述选项需保存配置后,重启程序方可应用更改</source>
        <translation>Note: the options above take effect after saving and a restart</translation>
    </message>
    <message>
        <source>反馈问题</source>
        <translation>Report a problem</translation>
    </message>
    <message>
        <source>保存配置需要重启后才能够生效，是否需要重启</source>
        <translation>The settings take effect after a restart. Restart now?</translation>
    </message>
    <message>
        <source>wave_data文件夹中的文件大小超过了1GB</source>
        <translation>The files in the &quot;wave_data&quot; folder exceed 1 GB</translation>
    </message>
    <message>
        <source>建议清除，是否需要一键清除</source>
        <translation>Clearing them is recommended. Clear them now?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>以后不再提醒</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置文件无法读取</source>
        <translation>Settings not read</translation>
    </message>
    <message>
        <source>现用默认设置，原文件另存为 %1</source>
        <translation>Defaults in use; the file is kept as %1</translation>
    </message>
    <message>
        <source>现用默认设置，%1 未改动</source>
        <translation>Defaults in use; %1 left unchanged</translation>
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
        <translation>Ready to upgrade the firmware.
Versions after the upgrade:</translation>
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
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>驱动固件版本：</source>
        <translation>Driver FW version:</translation>
    </message>
    <message>
        <source>注：V1版本升级到V2版本，需要先升通信固件再升级驱动固件；
V2版本变更到V1版本，需要先升驱动固件再升级通信固件。</source>
        <translation>Note: from V1 to V2, upgrade the comm firmware first,
then the driver firmware.
From V2 back to V1, upgrade the driver firmware first,
then the comm firmware.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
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
        <translation>Cannot read the release list</translation>
    </message>
    <message>
        <source>无网络,无法升级</source>
        <translation>No network: cannot upgrade</translation>
    </message>
    <message>
        <source>当前版本不支持目前所选择的升级方式，
请通过云端升级进行升级。</source>
        <translation>This version cannot be upgraded this way.
Please upgrade from the cloud.</translation>
    </message>
    <message>
        <source>当前版本不支持目前所选择的升级方式，
请通过生产版、开发版、测试版或自定义升级进行升级。</source>
        <translation>This version cannot be upgraded this way.
Please upgrade to a release, dev or test
firmware, or to a custom version.</translation>
    </message>
    <message>
        <source>当前所选择版本不一致，会导致升级失败。
无法直接升级，
请使用校验版本功能找到版本不一致的执行器，
并将该执行器升至同一版本后再进行升级</source>
        <translation>The selected actuators run different versions,
so the upgrade would fail.
Use &quot;Check versions&quot; to find the actuators
that differ, bring them to the same version,
then upgrade.</translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation>Firmware version:</translation>
    </message>
    <message>
        <source>提示</source>
        <comment>title suffix after the page name</comment>
        <translation>: Notice</translation>
    </message>
    <message>
        <source>升级确认</source>
        <comment>title suffix after the page name</comment>
        <translation>: Upgrade confirmation</translation>
    </message>
    <message>
        <source>当前控制接口为fast接口，OTA升级已开始，为防止干扰OTA，当前fast接口将不会再对此执行器发送指令。清除设备并重新搜索后fast接口才会恢复并开始向此执行器发送指令</source>
        <translation>The fast channel drives this actuator and a firmware upgrade has started. So as not to disturb the upgrade, the fast channel sends it no more commands until the device list is cleared and searched again.</translation>
    </message>
</context>
<context>
    <name>WaveThread</name>
    <message>
        <source>方波</source>
        <translation>square</translation>
    </message>
    <message>
        <source>三角波</source>
        <translation>triangle</translation>
    </message>
    <message>
        <source>正弦</source>
        <translation>sine</translation>
    </message>
    <message>
        <source>线性变频正弦</source>
        <translation>linear chirp</translation>
    </message>
    <message>
        <source>时间变频正弦</source>
        <translation>stepped sine, timed</translation>
    </message>
    <message>
        <source>周期变频正弦</source>
        <translation>stepped sine, by periods</translation>
    </message>
    <message>
        <source>梯形波</source>
        <translation>trapezoid</translation>
    </message>
    <message>
        <source>锯齿波</source>
        <translation>sawtooth</translation>
    </message>
    <message>
        <source>波形参数不是有效的数字</source>
        <translation>A waveform parameter is not a valid number</translation>
    </message>
    <message>
        <source>波形过长，最长%1秒</source>
        <translation>The waveform is too long: at most %1 s</translation>
    </message>
    <message>
        <source>频率必须大于0且不超过采样率10000Hz</source>
        <translation>The frequency must be above 0 Hz and at most the sample rate of 10000 Hz</translation>
    </message>
    <message>
        <source>初始频率与结束频率不同时，变频幅度不能为0</source>
        <translation>The frequency step cannot be 0 while the start and end frequencies differ</translation>
    </message>
    <message>
        <source>每段的频率必须大于0且不超过10000Hz</source>
        <translation>Every segment frequency must be above 0 Hz and at most 10000 Hz</translation>
    </message>
</context>
</TS>
