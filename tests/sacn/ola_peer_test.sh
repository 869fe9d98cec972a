#!/usr/bin/env bash
# telvan-cli run with OLA's olad as the sACN peer, as a lighting desk on the bench would be:
# levels that ola_streaming_client gives olad reach a slave as register values (DMX input), and
# the slaves' registers come back through olad to ola_recorder (DMX output). Everything runs in
# network namespaces of their own, so nothing reaches a real network, and olad as an unprivileged
# user, as it refuses root.
# Usage: ola_peer_test.sh TELVAN_CLI        (exit 77: skipped, this machine cannot run it)
set -uo pipefail
cli=$1

if [ -z "${TELVAN_IN_NETNS:-}" ]; then
    for tool in olad ola_streaming_client ola_recorder ola_patch ola_dev_info unshare setpriv ip; do
        command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    [ "$(id -u)" -eq 0 ] || { echo "skipped: a network namespace needs root"; exit 77; }
    TELVAN_IN_NETNS=1 exec unshare --net "$0" "$@"
fi

work=$(mktemp -d)
chmod 755 "$work" # olad, as nobody, keeps its settings in it
pids=()
trap 'kill "${pids[@]}" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# olad has a namespace of its own too, joined to this one by a veth pair, as a desk on the bench
# network would be: 10.231.0.1 here, 10.231.0.2 there, multicast routed over the pair.
ns=telvan-ola-$$
ip netns add "$ns" || fail "cannot make olad's network namespace"
# Every process left in olad's namespace goes with it, whoever started it.
trap 'kill "${pids[@]}" 2> /dev/null; ip netns pids "$ns" | xargs -r kill -9; wait 2> /dev/null
      ip netns del "$ns"; rm -rf "$work"' EXIT
ip link set lo up
ip link add bench0 type veth peer name bench1 netns "$ns" || fail "cannot make a veth pair"
ip addr add 10.231.0.1/24 dev bench0
ip link set bench0 up multicast on
ip route add 224.0.0.0/4 dev bench0
there=(ip netns exec "$ns")
"${there[@]}" ip link set lo up
"${there[@]}" ip addr add 10.231.0.2/24 dev bench1
"${there[@]}" ip link set bench1 up multicast on
"${there[@]}" ip route add 224.0.0.0/4 dev bench1

# olad with only its E1.31 plugin, on its side of the pair, as nobody.
conf="$work/ola"
mkdir -p "$conf"
chown nobody "$conf"
nobody=("${there[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups)
"${nobody[@]}" olad --no-http --no-register-with-dns-sd -c "$conf" -l 0 > /dev/null 2>&1 &
olad=$!
# Its first start writes every plugin's settings, then it is stopped to turn all but E1.31 off.
for _ in $(seq 100); do [ -s "$conf/ola-e131.conf" ] && break; sleep 0.1; done
sleep 0.5
kill $olad
wait $olad
for file in "$conf"/ola-*.conf; do
    case "$file" in *e131*) ;; *) sed -i 's/^enabled = true/enabled = false/' "$file" ;; esac
done
sed -i 's/^ip = .*/ip = 10.231.0.2/' "$conf/ola-e131.conf"
"${nobody[@]}" olad --no-http --no-register-with-dns-sd -c "$conf" -l 0 > /dev/null 2>&1 &
pids+=($!)
# An OLA client that finds no olad starts one of its own (with every plugin): none is asked
# before olad listens for them.
for _ in $(seq 50); do
    "${there[@]}" bash -c 'exec 3<> /dev/tcp/127.0.0.1/9010' 2> /dev/null && break
    sleep 0.1
done
device=""
for _ in $(seq 50); do
    device=$("${nobody[@]}" ola_dev_info 2> /dev/null | sed -n 's/^Device \([0-9]*\): E1.31.*/\1/p')
    [ -n "$device" ] && break
    sleep 0.1
done
[ -n "$device" ] || fail "olad did not start its E1.31 device"
# OLA universe 1 goes out as sACN universe 1; sACN universe 2 comes in as OLA universe 2.
"${nobody[@]}" ola_patch -d "$device" -p 0 -u 1 || fail "cannot patch the output port"
"${nobody[@]}" ola_patch -d "$device" -p 1 -i -u 2 || fail "cannot patch the input port"

project() { # FOLDER DIRECTION ROWS
    mkdir -p "$1"
    cat > "$1/ParGen.xml" << XML
<Par_Gen><DMX_DMX>$2</DMX_DMX><DMX_Num_Channels>16</DMX_Num_Channels><ModbusM_TIMEOUT>100</ModbusM_TIMEOUT><ModbusM_CYCLIC>0</ModbusM_CYCLIC></Par_Gen>
XML
    echo "<EtherNetIP_to_Modbus>$3</EtherNetIP_to_Modbus>" > "$1/ModbusM_SetAccess.xml"
}
common='MaxError="0" Bit="0" Swap="N" SwapWord="N" Float_Conv="N" Operation="NONE" Endian="BIG" Signed="N" Index_Topic=""'

# DMX input: channels 1 and 2 go to holding register 5 of slave 3, on change.
project "$work/input" 0 "<Modbus_Read/><Modbus_Write><row Enable=\"Y\" Slave_ID=\"3\" Type=\"HOLDING REGISTER\" Address=\"5\" NPoint=\"1\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" Position=\"0\" $common Mnemonic=\"Dimmer\"/></Modbus_Write>"
"$cli" slaves "$work/input" --tcp 127.0.0.1:0 --json > "$work/slaves.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/slaves.out" ] && break; sleep 0.1; done
port=$(head -1 "$work/slaves.out" | sed -n 's/.*"port":\([0-9]*\).*/\1/p')
[ -n "$port" ] || fail "the slaves did not start: $(cat "$work/slaves.out")"
(for _ in $(seq 25); do echo "18,52"; sleep 0.2; done) |
    "${nobody[@]}" ola_streaming_client -u 1 > /dev/null 2>&1 &
desk=$!
pids+=($desk)
"$cli" run "$work/input" --tcp "127.0.0.1:$port" --dmx-in sacn:1 --write --yes --seconds 3 --json \
    > "$work/input.json" 2>&1
wait $desk
grep -q '"event":"write".*"values":\[4660\]' "$work/slaves.out" ||
    fail "slave 3 did not get 0x1234 from the desk's levels 18 and 52: $(cat "$work/slaves.out" "$work/input.json" | tail -5)"
tail -1 "$work/input.json" | grep -q '"dmx":\[18,52,' || fail "the run did not hold the desk's levels"
echo "input: levels 18, 52 from ola_streaming_client reached slave 3 as 0x1234"

# DMX output: holding registers 0 and 1 of slave 1 (4660 = 0x1234 each) on channels 1 to 4.
project "$work/output" 1 "<Modbus_Read><row Enable=\"Y\" Slave_ID=\"1\" Type=\"HOLDING REGISTER\" Address=\"0\" NPoint=\"2\" PollTime=\"100\" Position=\"0\" $common Mnemonic=\"Levels\"/></Modbus_Read><Modbus_Write/>"
"$cli" slaves "$work/output" --tcp 127.0.0.1:0 --values fixed:4660 --json > "$work/slaves2.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/slaves2.out" ] && break; sleep 0.1; done
port=$(head -1 "$work/slaves2.out" | sed -n 's/.*"port":\([0-9]*\).*/\1/p')
"${nobody[@]}" ola_recorder --record "$conf/show" --universes 2 > /dev/null 2>&1 &
recorder=$!
pids+=($recorder)
sleep 0.5
"$cli" run "$work/output" --tcp "127.0.0.1:$port" --dmx-out sacn:2 --seconds 2 > /dev/null 2>&1 ||
    fail "the output run failed"
kill -INT $recorder
wait $recorder
grep -q '^2 18,52,18,52,' "$conf/show" ||
    fail "ola_recorder did not record the slaves' registers: $(head -c 300 "$conf/show")"
echo "output: slave 1's registers 0x1234 0x1234 reached ola_recorder as 18,52,18,52"
