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
