<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <translation>Left front leg</translation>
    </message>
    <message>
        <source>右前腿</source>
        <translation>Right front leg</translation>
    </message>
    <message>
        <source>左后腿</source>
        <translation>Left hind leg</translation>
    </message>
    <message>
        <source>右后腿</source>
        <translation>Right hind leg</translation>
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
        <translation>Drive</translation>
    </message>
    <message>
        <source>生产版</source>
        <translation>Factory version</translation>
    </message>
    <message>
        <source>测试版</source>
        <translation>Test version</translation>
    </message>
    <message>
        <source>开发版</source>
        <translation>Develop version</translation>
    </message>
    <message>
        <source>云端</source>
        <translation>Cloud version</translation>
    </message>
    <message>
        <source>自定义版本号</source>
        <translation>Custom version number</translation>
    </message>
    <message>
        <source>自定义升级</source>
        <translation>Custom upgrade</translation>
    </message>
    <message>
        <source>下拉框选择</source>
        <translation>ota list</translation>
    </message>
    <message>
        <source>Velocity(度/秒)</source>
        <translation>Velocity(deg/s)</translation>
    </message>
    <message>
        <source>设置速度</source>
        <translation>set vel</translation>
    </message>
    <message>
        <source>使能</source>
        <translation>enabled</translation>
    </message>
    <message>
        <source>失能</source>
        <translation>disabled</translation>
    </message>
    <message>
        <source>校验版本</source>
        <translation>version verify</translation>
    </message>
    <message>
        <source>整机自检</source>
        <translation>self-check</translation>
    </message>
    <message>
        <source>导出执行器信息</source>
        <translation>Export actuators info</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>all</translation>
    </message>
    <message>
        <source>人型机器人</source>
        <translation>humanoid robot</translation>
    </message>
    <message>
        <source>机械狗</source>
        <translation>mechanical dog</translation>
    </message>
    <message>
        <source>半人马(ip未确定)</source>
        <translation>Centaur (ip Undetermined)</translation>
    </message>
    <message>
        <source>WQ1N1/WQ1N2</source>
        <translation>WQ1N1/WQ1N2</translation>
    </message>
    <message>
        <source>WQ1N4/WQ2N1</source>
        <translation>WQ1N4/WQ2N1</translation>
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
    <name>DialogBatchAdd</name>
    <message>
        <source>批量添加窗口</source>
        <translation>Batch add Windows</translation>
    </message>
    <message>
        <source>批量添加</source>
        <translation>batch add</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;双击对应ip,全选对应ip的所有属性&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;双击对应属性，全选所有ip的对应属性&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;Double-click the corresponding ip and select all the attributes of the corresponding ip&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; color:#000000;&quot;&gt;Double-click the corresponding attribute and select the corresponding attribute of all ips&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>ip</source>
        <translation>ip</translation>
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
    <message>
        <source>配置参数设置失败</source>
        <translation>Configuration was not set</translation>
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
        <source>警告</source>
        <translation>warning</translation>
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
        <source>当前控制接口为fast接口，OTA升级已开始，为防止干扰OTA，当前fast接口将不会再对此执行器发送指令。清除设备并重新搜索后fast接口才会恢复并开始向此执行器发送指令</source>
        <translation>The current control interface is the fast interface. The OTA upgrade has begun. To prevent interference with the OTA, the current fast interface will no longer send instructions to this actuator. After clearing the device and re-searching, the fast interface will be restored and start sending instructions to this actuator</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>info </translation>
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
    <name>Monitor</name>
    <message>
        <source>监控 Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>y轴自动缩放</source>
        <translation>Y-axis scale</translation>
    </message>
    <message>
        <source>x轴实时滚动</source>
        <translation>X-axis scroll</translation>
    </message>
    <message>
        <source>频视图</source>
        <translation>Freq view</translation>
    </message>
    <message>
        <source>拖动</source>
        <translation>drag</translation>
    </message>
    <message>
        <source>框选放大</source>
        <translation>zoom in</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;仅添加一条默认的波形,需要再添加后修改观察的属性和ip&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Only add one default waveform. After adding it, modify the observed attributes and ip&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>add</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;支持删除所有在表格中被选中的波形&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Support the deletion of all selected waveforms in the table&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>delete</translation>
    </message>
    <message>
        <source>开启游标</source>
        <translation>cursor on</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;支持批量添加所有ip的全部属性&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Support batch addition of all attributes of all ips&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>批量添加</source>
        <translation>batch add</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;支持保存为csv格式的表格&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Support saving tables in csv format&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>开始保存</source>
        <translation>Start saving</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;双击时域，所有时域勾选框被勾选&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;双击频域，所有频域勾选框被勾选&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Double-click the time domain, and all time domain checkboxes will be checked&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; font-size:15px; color:#000000;&quot;&gt;Double-click the frequency domain, and all the frequency domain checkboxes will be checked&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>时域</source>
        <translation>time</translation>
    </message>
    <message>
        <source>频域</source>
        <translation>freq</translation>
    </message>
    <message>
        <source>名字</source>
        <translation>name</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>设备属性</source>
        <translation>Dev property</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>colour</translation>
    </message>
    <message>
        <source>点类型</source>
        <translation>Point type</translation>
    </message>
    <message>
        <source>线条类型</source>
        <translation>Line type</translation>
    </message>
    <message>
        <source>缩小比例</source>
        <translation>scale down</translation>
    </message>
    <message>
        <source>竖直偏置</source>
        <translation>offset</translation>
    </message>
    <message>
        <source>value(实时)</source>
        <translation>real-time</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>maximum</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>minimum</translation>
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
        <translation>Time-domain graph</translation>
    </message>
    <message>
        <source>频域图</source>
        <translation>Frequency-domain graph</translation>
    </message>
    <message>
        <source>结束保存</source>
        <translation>End saving</translation>
    </message>
    <message>
        <source>关闭游标</source>
        <translation>cursor off</translation>
    </message>
    <message>
        <source>value(游标)</source>
        <translation>value(cursor)</translation>
    </message>
    <message>
        <source>调整范围</source>
        <translation>adjustment range</translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>not exist</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>数量为空</source>
        <translation>The quantity is empty.</translation>
    </message>
    <message>
        <source>波形不支持保存</source>
        <translation>The waveform is not supported for saving</translation>
    </message>
    <message>
        <source>波形数据不存在</source>
        <translation>The waveform data does not exist</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>fail to save</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>open failed</translation>
    </message>
    <message>
        <source>请输入保存文件名(csv)</source>
        <translation>Please enter the save file name (csv)</translation>
    </message>
    <message>
        <source>继续保存</source>
        <translation>Continue to save</translation>
    </message>
    <message>
        <source>数据保存</source>
        <translation>Data Save</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>succeed</translation>
    </message>
    <message>
        <source>数据保存成功</source>
        <translation>The data was saved successfully.</translation>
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
    <name>RobotCheck</name>
    <message>
        <source>头部区域检查</source>
        <translation>Examination of the head area</translation>
    </message>
    <message>
        <source>左臂区域检查</source>
        <translation>Examination of the left arm area</translation>
    </message>
    <message>
        <source>右臂区域检查</source>
        <translation>Examination of the right arm area</translation>
    </message>
    <message>
        <source>腰部区域检查</source>
        <translation>Examination of the lumbar area</translation>
    </message>
    <message>
        <source>左腿区域检查</source>
        <translation>Examination of the left leg area</translation>
    </message>
    <message>
        <source>右腿区域检查</source>
        <translation>Examination of the right leg area</translation>
    </message>
    <message>
        <source>注意：驱动版本和通讯版本均未输入，不进行检查</source>
        <translation>Note: Neither the driver version nor the communication version has been entered and will not be checked</translation>
    </message>
    <message>
        <source>%1%2丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在</source>
        <translation>The %1%2 is lost. Please exit and search again. If it is still lost, please check whether the actuator exists</translation>
    </message>
    <message>
        <source>通讯版本未通过检查，其通讯版本为%1</source>
        <translation>The communication version failed the check and its communication version is %1</translation>
    </message>
    <message>
        <source>驱动版本未通过检查，其驱动版本为%1</source>
        <translation>The driver version failed the check and its driver version is %1</translation>
    </message>
    <message>
        <source>目前所有存在的执行器,版本均检查通过</source>
        <translation>At present, all the existing actuators have passed the version check</translation>
    </message>
    <message>
        <source>注意：驱动版本未输入，将只检查通讯版本</source>
        <translation>Note: If the driver version is not entered, only the communication version will be checked</translation>
    </message>
    <message>
        <source>注意：通讯版本未输入，将只检查驱动版本</source>
        <translation>Note: If the communication version is not entered, only the driver version will be checked</translation>
    </message>
    <message>
        <source>%1丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在</source>
        <translation>%1 is lost. Please exit and search again. If it is still lost, please check whether the actuator exists</translation>
    </message>
    <message>
        <source>执行器配置错误,正确的配置版本为%1正确的配置子版本为%2,当前的配置型号未知，当前的配置子版本未知，无执行器配置型号为当前配置</source>
        <translation>The actuator configuration is incorrect. The correct configuration version is %1. The correct configuration sub-version is %2. The current configuration model is unknown. The current configuration sub-version is unknown. No actuator configuration model is the current configuration</translation>
    </message>
    <message>
        <source>执行器配置错误,正确的配置版本为%1正确的配置子版本为%2,当前的配置型号为%3,当前的配置子版本为%4</source>
        <translation>The actuator is configured incorrectly. The correct configuration version is %1, the correct configuration sub-version is %2, the current configuration model is %3, and the current configuration sub-version is %4</translation>
    </message>
    <message>
        <source>目前所有存在的执行器,配置均检查通过</source>
        <translation>At present, the configurations of all existing actuators have been checked and passed</translation>
    </message>
    <message>
        <source>注意:当前检查机型为WQ1-N2,该机型执行器配置检查中,不检查通讯板型号,对于最大电流,与设定值的误差小于1即为该项通过。</source>
        <translation>Note: The current inspected model is WQ1-N2. During the actuator configuration inspection of this model, the communication board model is not checked. For the maximum current, if the error from the set value is less than 1, it is considered that this item has passed.</translation>
    </message>
    <message>
        <source>上一步(机型选择)</source>
        <translation>Previous step (Robot model selection)</translation>
    </message>
    <message>
        <source>下一步(版本检查)</source>
        <translation>Next step (version check)</translation>
    </message>
    <message>
        <source>上一步(ip检查)</source>
        <translation>Previous step (ip check)</translation>
    </message>
    <message>
        <source>下一步(配置检查)</source>
        <translation>Next step (configuration check)</translation>
    </message>
    <message>
        <source>上一步(版本检查)</source>
        <translation>Previous step (version check)</translation>
    </message>
    <message>
        <source>下一步(装配准确性检查)</source>
        <translation>Next step (assembly accuracy check)</translation>
    </message>
    <message>
        <source>上一步(配置检查)</source>
        <translation>Previous step (Configuration check)</translation>
    </message>
    <message>
        <source>头部</source>
        <translation>head</translation>
    </message>
    <message>
        <source>左侧手臂</source>
        <translation>Left arm</translation>
    </message>
    <message>
        <source>右侧手臂</source>
        <translation>Right arm</translation>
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
        <translation>The type of robot you have selected does not support self-checking for the time being. Please update the configuration file automatically via the Internet. If it still fails, please wait patiently for subsequent support</translation>
    </message>
    <message>
        <source>以上ip对应执行器未搜索到，请退出自检后，重新尝试搜索后再进行自检,若仍搜索不到，请检查ip是否配置错误，以及执行器是否正常</source>
        <translation>The above ip corresponding actuator was not found. Please exit the self-check, try the search again and then perform the self-check again. If it still cannot be found, please check whether the ip configuration is incorrect and whether the actuator is normal</translation>
    </message>
    <message>
        <source>所有执行器均存在，ip自检一切正常。</source>
        <translation>All actuators are present and the ip self-check is normal.</translation>
    </message>
    <message>
        <source>您所选择的机器人类型无任何一个存在的ip,无法进行版本检查</source>
        <translation>The type of robot you have selected has no existing ip and version checking cannot be performed</translation>
    </message>
    <message>
        <source>检查中...</source>
        <translation>Under inspection...</translation>
    </message>
    <message>
        <source>您所选择的机器人类型无任何一个存在的ip,无法进行配置检查</source>
        <translation>The type of robot you have selected has no existing ip and the configuration check cannot be performed</translation>
    </message>
    <message>
        <source>正转示意图</source>
        <translation>Forward rotation schematic diagram</translation>
    </message>
    <message>
        <source>反转示意图</source>
        <translation>Reverse schematic diagram</translation>
    </message>
    <message>
        <source>该区域ip均不存在,无法进行装配准确性检查</source>
        <translation>None of the ips in this area exist, making it impossible to conduct an assembly accuracy check</translation>
    </message>
    <message>
        <source>机型配置文件中ip为%1的执行器缺少有效的临时pid参数(%2),已中止该执行器的检查,请点击跳过</source>
        <translation>The robot-type file has no valid temporary pid parameter (%2) for the actuator with ip %1. Its check has been stopped; please click Skip</translation>
    </message>
    <message>
        <source>正在进行ip为%1的执行器进行装配准确性检查的准备工作</source>
        <translation>Preparations for the assembly accuracy check of the actuator with ip %1 are underway</translation>
    </message>
    <message>
        <source>ip为%1的执行器丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在</source>
        <translation>The actuator with ip %1 is lost. Please exit and search again. If it is still lost, please check whether the actuator exists</translation>
    </message>
    <message>
        <source>ip为%1的执行器的装配准确性检查的准备工作已完成,是否进行正转检测,正转前请保证电机能够正转不会被卡死(是请点击继续，否请点击跳过)</source>
        <translation>The preparations for the assembly accuracy check of the actuator with ip %1 have been completed. Whether to conduct the forward rotation detection or not, please ensure that the motor can rotate forward without getting stuck before forward rotation (if yes, please click to continue; if no, please click to skip).</translation>
    </message>
    <message>
        <source>ip为%1的执行器获取位置失败</source>
        <translation>The actuator with ip %1 failed to get the position</translation>
    </message>
    <message>
        <source>ip为%1的执行器获取不到最新的位置数据,请重试</source>
        <translation>The actuator with ip %1 cannot obtain the latest location data. Please try again</translation>
    </message>
    <message>
        <source>ip为%1的执行器,正在开始正转</source>
        <translation>The actuator with ip %1 is beginning to rotate forward</translation>
    </message>
    <message>
        <source>ip为%1的执行器,正在开始反转</source>
        <translation>The actuator with ip %1 is beginning to reverse</translation>
    </message>
    <message>
        <source>ip为%1的执行器正转到位,请人工观察运动方向以及运动电机是否正常,(继续将进行反转操作)</source>
        <translation>The actuator with ip %1 rotates forward to the correct position. Please manually observe the movement direction and whether the moving motor is normal. (The reverse operation will continue.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数,以及对ip为%2的执行器进行装配准确性检查的准备工作)</source>
        <translation>The actuator with ip %1 is reversed in place. Please manually observe the movement direction and whether the moving motor is normal. (The preparations for restoring the temporary pid parameters and checking the assembly accuracy of the actuator with ip %2 will continue.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数)</source>
        <translation>The actuator with ip %1 has been reversed in place. Please manually observe the movement direction and whether the moving motor is normal. (The temporary pid parameters will continue to be restored.)</translation>
    </message>
    <message>
        <source>ip为%1的执行器7秒未到位,已失能</source>
        <translation>The actuator with ip %1 failed to arrive within 7 seconds and has disabled</translation>
    </message>
    <message>
        <source>ip为%1的执行器的临时pid参数已经恢复,继续将对ip为%2的执行进行装配性检查的准备功能</source>
        <translation>The temporary pid parameters of the actuator with ip %1 have been restored, and the preparation function for the assembly check of the execution with ip %2 will continue</translation>
    </message>
    <message>
        <source>ip为%1的执行器的临时pid参数已经恢复</source>
        <translation>The temporary pid parameters of the actuator with ip %1 have been restored</translation>
    </message>
    <message>
        <source>正在恢复ip为%1执行器原本的pid参数</source>
        <translation>The original pid parameters of the actuator with ip as %1 are being restored</translation>
    </message>
    <message>
        <source>该区域的所有存在的执行器均检查完毕,继续将检测下一区域的执行器</source>
        <translation>All the existing actuators in this area have been inspected, and the actuators in the next area will continue to be inspected</translation>
    </message>
    <message>
        <source>装配准确性检查完成,请退出</source>
        <translation>The assembly accuracy check has been completed. Please exit</translation>
    </message>
    <message>
        <source>整机自检</source>
        <translation>Self-check of the whole machine</translation>
    </message>
    <message>
        <source>机型选择</source>
        <translation>Robot model selection</translation>
    </message>
    <message>
        <source>请选择需要进行整机自检的机型:</source>
        <translation>Please select the model that requires the whole machine self-check:</translation>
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
        <translation>ip check</translation>
    </message>
    <message>
        <source>ip检查结果为:</source>
        <translation>The ip check result is:</translation>
    </message>
    <message>
        <source>版本检查</source>
        <translation>Version check</translation>
    </message>
    <message>
        <source>通讯版本:</source>
        <translation>Communication version:</translation>
    </message>
    <message>
        <source>驱动版本:</source>
        <translation>Driver version:</translation>
    </message>
    <message>
        <source>开始版本自检</source>
        <translation>Start the version self-check</translation>
    </message>
    <message>
        <source>版本检查结果为:</source>
        <translation>The version check result is:</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>return</translation>
    </message>
    <message>
        <source>执行器配置检查</source>
        <translation>Actuator configuration check</translation>
    </message>
    <message>
        <source>执行器配置检查结果为:</source>
        <translation>The result of the actuator configuration check is:</translation>
    </message>
    <message>
        <source>执行器装配准确性检查</source>
        <translation>Actuator assembly accuracy check</translation>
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
        <translation>the right arm</translation>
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
        <translation>disabled</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>retry</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>continue</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Previous step</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next step</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>exit</translation>
    </message>
    <message>
        <source>第三代执行器，配置未检查</source>
        <translation>third-generation actuator, configuration not checked</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>确定校准执行器吗？</source>
        <translation>Have you confirmed the calibration actuator?</translation>
    </message>
    <message>
        <source>请输入保存文件名(pdf)</source>
        <translation>Please enter the save file name (pdf)</translation>
    </message>
    <message>
        <source>生成波形</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>实际位置</source>
        <translation>act position</translation>
    </message>
    <message>
        <source>目标位置</source>
        <translation>target position</translation>
    </message>
    <message>
        <source>实际速度</source>
        <translation>act velocity</translation>
    </message>
    <message>
        <source>目标速度</source>
        <translation>target velocity</translation>
    </message>
    <message>
        <source>实际电流</source>
        <translation>act current</translation>
    </message>
    <message>
        <source>目标电流</source>
        <translation>target current</translation>
    </message>
    <message>
        <source>实际力矩</source>
        <translation>act torque</translation>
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
        <translation>coil temperature</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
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
        <translation>pid_imm param got</translation>
    </message>
    <message>
        <source>pid_imm参数已设置</source>
        <translation>pid_imm param set</translation>
    </message>
    <message>
        <source>位置波形图  Time (s)</source>
        <translation>Position waveform diagram  Time (s)</translation>
    </message>
    <message>
        <source>degree</source>
        <translation>degree</translation>
    </message>
    <message>
        <source>速度波形图  Time (s)</source>
        <translation>Velocity waveform diagram  Time (s)</translation>
    </message>
    <message>
        <source>degree/s</source>
        <translation>degree/s</translation>
    </message>
    <message>
        <source>电流波形图  Time (s)</source>
        <translation>Current waveform diagram  Time (s)</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>力矩波形图  Time (s)</source>
        <translation>Torque waveform diagram  Time (s)</translation>
    </message>
    <message>
        <source>N*m</source>
        <translation>N*m</translation>
    </message>
    <message>
        <source>温度波形图  Time (s)</source>
        <translation>Temperature waveform diagram  Time (s)</translation>
    </message>
    <message>
        <source>°C</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>线性变频正弦</source>
        <translation>linear variable freq sine</translation>
    </message>
    <message>
        <source>时间变频正弦</source>
        <translation>time variable freq sine</translation>
    </message>
    <message>
        <source>周期变频正弦</source>
        <translation>periodic variable freq sine</translation>
    </message>
    <message>
        <source>正弦</source>
        <translation>sine</translation>
    </message>
    <message>
        <source>方波</source>
        <translation>square wave</translation>
    </message>
    <message>
        <source>三角波</source>
        <translation>triangular wave</translation>
    </message>
    <message>
        <source>梯形波</source>
        <translation>trapezoidal wave</translation>
    </message>
    <message>
        <source>锯齿波</source>
        <translation>sawtooth wave</translation>
    </message>
    <message>
        <source>位置模式</source>
        <translation>position mode</translation>
    </message>
    <message>
        <source>速度模式</source>
        <translation>velocity mode</translation>
    </message>
    <message>
        <source>电流模式</source>
        <translation>current mode</translation>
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
        <translation>Set cur</translation>
    </message>
    <message>
        <source>力矩-位置模式</source>
        <translation>torque-position mode</translation>
    </message>
    <message>
        <source>力矩-速度模式</source>
        <translation>torque-velocity mode</translation>
    </message>
    <message>
        <source>力矩模式</source>
        <translation>torque mode</translation>
    </message>
    <message>
        <source>力矩前馈(N·m):</source>
        <translation>torque feedforward (N·m):</translation>
    </message>
    <message>
        <source>目标力矩(N·m):</source>
        <translation>target torque (N·m):</translation>
    </message>
    <message>
        <source>设置力矩</source>
        <translation>que</translation>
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
        <translation>Target torque (N·m): Absolute time :%1
Actual value = %2
Relative time = %3</translation>
    </message>
    <message>
        <source>绝对时间:%1
mos值 = %2
绕组值 = %3
相对时间 = %4</source>
        <translation>Absolute time :%1
mos value = %2
Winding value = %3
Relative time = %4</translation>
    </message>
    <message>
        <source>绝对时间:%1
实际值 = %2 目标值 = %3
相对时间 = %4</source>
        <translation>Absolute time :%1
Actual value = %2 Target value = %3
Relative time = %4</translation>
    </message>
    <message>
        <source>调整范围</source>
        <translation>adjustment range</translation>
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
        <translation>pause</translation>
    </message>
    <message>
        <source>使能电机</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>失能电机</source>
        <translation>Disabled</translation>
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
        <translation>Save(pdf)</translation>
    </message>
    <message>
        <source>pid_imm:</source>
        <translation>pid_imm:</translation>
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
        <source>位置模式:</source>
        <translation>position mode:</translation>
    </message>
    <message>
        <source>目标位置(deg):</source>
        <translation>Target Pos (deg):</translation>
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
        <translation>relative position</translation>
    </message>
    <message>
        <source>速度模式:</source>
        <translation>velocity mode:</translation>
    </message>
    <message>
        <source>设置速度</source>
        <translation>Set vel</translation>
    </message>
    <message>
        <source>电流模式:</source>
        <translation>current-mode:</translation>
    </message>
    <message>
        <source>PD模式:</source>
        <translation>PD model:</translation>
    </message>
    <message>
        <source>力矩前馈(Nm):</source>
        <translation>Torque FF (Nm):</translation>
    </message>
    <message>
        <source>设置PD指令</source>
        <translation>Set PD pos</translation>
    </message>
    <message>
        <source>停止发送</source>
        <translation>Stop send</translation>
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
        <translation>waveform:</translation>
    </message>
    <message>
        <source>开始时间(s):</source>
        <translation>Start time (s):</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;+号代表波形生成其实时间为相对时间&lt;/p&gt;&lt;p&gt;无+号代表绝对时间&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The + sign indicates that the actual time of waveform generation is relative time&lt;/p&gt;&lt;p&gt;The absence of a plus sign represents absolute time&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>相对时间</source>
        <translation>rel time:</translation>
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
        <translation>Freq begin (Hz):</translation>
    </message>
    <message>
        <source>相位(rad):</source>
        <translation>phase(rad):</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>结束频率(Hz):</source>
        <translation>Freq end (Hz):</translation>
    </message>
    <message>
        <source>偏置:</source>
        <translation>offset</translation>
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
        <translation>Freq interval (s):</translation>
    </message>
    <message>
        <source>时长(s):</source>
        <translation>Runtime (s):</translation>
    </message>
    <message>
        <source>变频周期数:</source>
        <translation>Freq cycle:</translation>
    </message>
    <message>
        <source>x轴自动缩放</source>
        <translation>Automatic scaling X-axis</translation>
    </message>
    <message>
        <source>高级模式</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>实际值:</source>
        <translation>actual:</translation>
    </message>
    <message>
        <source>目标值:</source>
        <translation>target:</translation>
    </message>
    <message>
        <source>平均值:</source>
        <translation>mean:</translation>
    </message>
    <message>
        <source>最大值:</source>
        <translation>max:</translation>
    </message>
    <message>
        <source>最小值:</source>
        <translation>min:</translation>
    </message>
    <message>
        <source>有效值:</source>
        <translation>effective:</translation>
    </message>
    <message>
        <source>mos实际值:</source>
        <translation>mos act:</translation>
    </message>
    <message>
        <source>mos最大值:</source>
        <translation>mos max:</translation>
    </message>
    <message>
        <source>mos最小值:</source>
        <translation>mos min:</translation>
    </message>
    <message>
        <source>绕组实际值:</source>
        <translation>coil act:</translation>
    </message>
    <message>
        <source>绕组最大值:</source>
        <translation>coil max:</translation>
    </message>
    <message>
        <source>绕组最小值:</source>
        <translation>coil min:</translation>
    </message>
    <message>
        <source>fast接口不支持力矩</source>
        <translation>FAST on: no torque</translation>
    </message>
</context>
<context>
    <name>SeriesConnection</name>
    <message>
        <source>串联</source>
        <translation>Series </translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>IP%1不存在</source>
        <translation>IP%1 does not exist</translation>
    </message>
    <message>
        <source>请输入保存文件名(csv)</source>
        <translation>Please enter the save file name (csv)</translation>
    </message>
    <message>
        <source>开始导出</source>
        <translation>Start exporting</translation>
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
    <message>
        <source>提示</source>
        <comment>title suffix after the page name</comment>
        <translation> Notification</translation>
    </message>
    <message>
        <source>升级确认</source>
        <comment>title suffix after the page name</comment>
        <translation> Upgrade confirmation</translation>
    </message>
</context>
<context>
    <name>WaveThread</name>
    <message>
        <source>方波</source>
        <translation>square wave</translation>
    </message>
    <message>
        <source>三角波</source>
        <translation>triangular wave</translation>
    </message>
    <message>
        <source>正弦</source>
        <translation>sine</translation>
    </message>
    <message>
        <source>线性变频正弦</source>
        <translation>linear variable freq sine</translation>
    </message>
    <message>
        <source>时间变频正弦</source>
        <translation>time variable freq sine</translation>
    </message>
    <message>
        <source>周期变频正弦</source>
        <translation>periodic variable freq sine</translation>
    </message>
    <message>
        <source>梯形波</source>
        <translation>trapezoidal wave</translation>
    </message>
    <message>
        <source>锯齿波</source>
        <translation>sawtooth wave</translation>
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
