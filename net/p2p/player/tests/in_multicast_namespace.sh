#!/bin/sh
# Runs a test binary in a network namespace of its own (unshare -rn) whose
# loopback carries IP multicast: lo up with multicast on and 224.0.0.0/4
# routed through it from 127.0.0.1, so group sockets never join a group
# on a real interface. PLUMO_MULTICAST_NAMESPACE=1 tells the binary; where
# the machine cannot make the namespace the binary runs as it is, with the
# reason in PLUMO_MULTICAST_NAMESPACE_MISSING, and its namespace cases skip.
if unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c '
    if ip link set lo up && ip link set lo multicast on &&
       ip route add 224.0.0.0/4 dev lo src 127.0.0.1; then
      PLUMO_MULTICAST_NAMESPACE=1 exec "$@"
    fi
    PLUMO_MULTICAST_NAMESPACE_MISSING="ip could not route multicast on lo" exec "$@"' sh "$@"
fi
PLUMO_MULTICAST_NAMESPACE_MISSING="unshare -rn cannot make a network namespace here" exec "$@"
