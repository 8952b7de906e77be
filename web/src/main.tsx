import { mountApp } from '../shell/mount';
import './main.css';

mountApp(document);
