// The kiosk lock's page script; written with the kiosk lock.
