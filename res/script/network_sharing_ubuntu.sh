#!/bin/sh
# 让执行器网络(192.168.137.0/24)经本机访问互联网。
# 只为执行器网段添加转发与地址伪装规则：不清空防火墙，不改变任何链的默认策略，不开放INPUT。

# 更换为自己的网卡驱动名（本机连接互联网的网卡，可用 ifconfig 或 ip addr 查看）
network=wlp4s0
# 执行器所在网段
actuator_net=192.168.137.0/24

# 检查网卡是否存在
if ! ip link show "$network" >/dev/null 2>&1; then
    echo "网卡 $network 不存在，请修改脚本中的 network 变量" >&2
    exit 1
fi

# 检查是否已允许IP转发（见 network_sharing_ubuntu.md）
if [ "$(cat /proc/sys/net/ipv4/ip_forward 2>/dev/null)" != "1" ]; then
    echo "IP转发未开启：请在 /etc/sysctl.conf 中设置 net.ipv4.ip_forward=1 后执行 sudo sysctl -p" >&2
    exit 1
fi

# 放行执行器网段经 $network 发出的数据包，以及对应的返回数据包（规则已存在时不重复添加）
sudo iptables -C FORWARD -s "$actuator_net" -o "$network" -j ACCEPT 2>/dev/null ||
    sudo iptables -I FORWARD -s "$actuator_net" -o "$network" -j ACCEPT
sudo iptables -C FORWARD -d "$actuator_net" -i "$network" -m conntrack --ctstate ESTABLISHED,RELATED -j ACCEPT 2>/dev/null ||
    sudo iptables -I FORWARD -d "$actuator_net" -i "$network" -m conntrack --ctstate ESTABLISHED,RELATED -j ACCEPT

# 对执行器网段经 $network 发出的数据包做地址伪装(MASQUERADE)
sudo iptables -t nat -C POSTROUTING -s "$actuator_net" -o "$network" -j MASQUERADE 2>/dev/null ||
    sudo iptables -t nat -A POSTROUTING -s "$actuator_net" -o "$network" -j MASQUERADE

echo "已为 $actuator_net 开启经 $network 的网络共享"
