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
