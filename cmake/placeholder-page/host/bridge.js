// The placeholder page calls no host command, so it is given no bridge.
